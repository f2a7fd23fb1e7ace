// Stopping mid-program and going on later: a feed hold slows the tool to
// rest along its path as fast as the limits allow, and a resume starts
// again from rest at the point where it stood.
//
// Both keep to the plan's limits. A hold brakes at each move's own
// acceleration from the speed the plan has at the point; since the plan
// itself never slows faster than that, the hold is never faster than the
// plan anywhere, and so passes every corner within its limit. A resume
// accelerates from rest; the plan's later exits still bound it, so the
// resumed profile is the plan's own with its forward pass run again from
// rest, and it rejoins the plan at the first move whose exit it reaches.
#pragma once

#include <cstddef>

#include "plan_records.h"

// Slowing to rest from offset_mm along move `move` (an index of the plan's
// moves; 0 <= offset_mm <= its length), beginning at the time the plan
// reaches that point. The last piece ends where the tool stands.
plan_detour hold_from(const motion_plan& plan, std::size_t move, double offset_mm);

// Starting from rest at offset_mm along move `move`, at the time at_s. The
// moves after the pieces run as planned, later by rejoin_shift_s(...).
plan_detour resume_from(const motion_plan& plan, std::size_t move, double offset_mm, double at_s);

// Where a detour ends: the move and the distance along it.
struct path_point {
  std::size_t move = 0;
  double offset_mm = 0.0;
};
path_point detour_end(const plan_detour& detour);

// When the detour's last piece ends.
double detour_end_s(const plan_detour& detour);

// How much later than planned the moves after a resume's pieces run.
double rejoin_shift_s(const motion_plan& plan, const plan_detour& resume);

// The rest of the plan from offset_mm along move `move`, taken up from
// rest there: the resume's pieces, then the moves after them as planned,
// later by what the pieces took, all on a clock that starts at the point.
// Its duration is the rest of the run's.
motion_plan rest_of_plan(const motion_plan& plan, std::size_t move, double offset_mm);
