// The timing of a planned walk: when each iteration of exact stepping is
// due, in plan time and on the clock, as the walk goes through the plan.
//
// One small record holds it all: the plan, the profile of the move under
// way (a feed hold or a resume may put a detour's piece in its place), the
// segment's place in that move, the schedule on the clock, and the plan
// time the walk has reached. Iteration i of n (from 0) of chord k of K
// (from 1) of a move of length L makes its pulses when the tool reaches
// ((k - 1) + (i + 1) / n) / K of L. Arithmetic only: the waits themselves
// are the output's (gcode_table_output.h).
//
// A feed hold (the operator's stop during a planned walk) swaps the plan's
// profile for a detour to rest (feed_hold.h): from the point reached, the
// tool brakes along its path as fast as the limits allow, through as many
// moves as it takes, and the walk ends at the first iteration past the
// point where the detour comes to rest.
#pragma once

#include <cstddef>
#include <cstdint>

#include "feed_hold.h"
#include "plan_records.h"
#include "pulse_schedule.h"

struct plan_timing {
  const motion_plan* plan = nullptr;
  planned_move profile;    // the move under way, as planned
  std::size_t move = 0;    // its index in the plan
  std::int64_t chord = 1;  // the segment's chord, of chords
  std::int64_t chords = 1;
  pulse_schedule schedule;
  double plan_s = 0.0;            // the plan time the walk has reached
  std::int64_t last_late_ns = 0;  // how late the last iteration or wait ended (0: on time)
  bool walked = false;            // a segment has been placed
  // A detour under way in place of the plan's profiles: a feed hold's
  // pieces to rest (the walk ends past their end), or a resume's from rest
  // (the plan takes over after its last piece, later by what it took).
  bool on_detour = false;
  bool detour_ends_at_rest = false;
  plan_detour detour;
  path_point detour_end_point;
};

// Whether a feed hold is under way.
inline bool holding(const plan_timing& timing) {
  return timing.on_detour && timing.detour_ends_at_rest;
}

// The walk begins at clock time now_ns, plan time 0.
plan_timing start_timing(const motion_plan& plan, std::int64_t now_ns);

// A segment begins: chord `chord` of `chords` of plan move `move`. On a
// move's first segment, a move the plan starts before the time the walk
// has reached (a wait the plan did not count) moves the schedule later, so
// that it starts now and keeps its planned speeds.
void segment_placed(plan_timing& timing, std::size_t move, std::int64_t chord, std::int64_t chords);

// The plan time of iteration i of n of the segment.
double iteration_due_s(const plan_timing& timing, std::int64_t iteration, std::int64_t iterations);

// The iteration at plan time due_s ended its wait at made_ns: plan time
// reaches it, and a late one shifts the schedule.
void iteration_made(plan_timing& timing, double due_s, std::int64_t made_ns);

// A wait in place (a dwell, a lift's settle) of `seconds` from the time
// reached: plan time passes it whether or not the plan counted it. The
// clock time at which it ends.
std::int64_t wait_in_place(plan_timing& timing, double seconds);

// The distance along the move where iteration i of n makes its pulses.
double iteration_distance_mm(const plan_timing& timing, std::int64_t iteration,
                             std::int64_t iterations);

// From now on the iterations of the detour's moves are due on its pieces
// (their times on the plan's clock); ends_at_rest for a hold.
void follow_detour(plan_timing& timing, plan_detour detour, bool ends_at_rest);

// The operator asked to stop before iteration i of n: from the point the
// last iteration reached, the timing follows the hold's detour to rest.
void begin_hold(plan_timing& timing, std::int64_t iteration, std::int64_t iterations);

// The operator asked to stop between moves, at the end of the move under
// way (the walk must have placed a segment).
void begin_hold_after_move(plan_timing& timing);

// A walk taken up again, before its first iteration i of n (its segment
// placed): from now on the tool starts from rest where it stands, at the
// clock time now_ns, and rejoins the plan once it has caught up.
void begin_resume(plan_timing& timing, std::int64_t iteration, std::int64_t iterations,
                  std::int64_t now_ns);

// Whether iteration i of n may be made: false for the first one past the
// point where a hold brings the tool to rest.
bool within_detour(const plan_timing& timing, std::int64_t iteration, std::int64_t iterations);

// After a pause for the operator: the time reached is now.
void reanchor(plan_timing& timing, std::int64_t now_ns);
