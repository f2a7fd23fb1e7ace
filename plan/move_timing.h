// Where a planned move is when: the time at which the tool reaches a
// distance along the move, and its speed there.
//
// The walk schedules each pulse at the time of its distance (pulse k of n
// at k/n of the length, when the pulses are spread evenly), so time is a
// function of distance here. Along a ramp at acceleration a from speed v0,
// the speed after distance d is sqrt(v0² + 2 a d), reached after
// (v - v0) / a; the cruise takes distance / speed.
#pragma once

#include "plan_records.h"

// The three stretches of a move's trapezoid, in millimetres; they add up to
// the length.
struct move_phases {
  double accelerating_mm = 0.0;
  double cruising_mm = 0.0;
  double decelerating_mm = 0.0;
};

move_phases phases_of(const planned_move& move);

// Seconds from the start of the move to distance s along it
// (0 <= s <= length; outside, the nearer end).
double time_at(const planned_move& move, double s);

// The speed at distance s along the move.
double speed_at(const planned_move& move, double s);

// How long the move takes, start to end.
inline double move_duration(const planned_move& move) { return time_at(move, move.length_mm); }
