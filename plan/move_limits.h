// The greatest speed and acceleration of one move along its path, from the
// axes' limits, the board's pace and, on an arc, the centripetal limit.
//
// An axis moving at a share |u| of the path's speed v runs at v |u|, so a
// path speed of at most max_speed / |u| keeps it within its own; the same
// holds for acceleration. An arc sweeps its tangent through a range of
// directions and is planned as one move, so its caps are those of its worst
// direction. Turning at speed v on radius r needs v² / r across the path,
// which each axis must be able to give in the arc's worst normal direction.
//
// The tangential and the centripetal acceleration are each kept within the
// axes' limits; on an arc an axis may see both at once. Every pulse of
// either axis is its own pair of board calls, so a move of p pulses per
// millimetre runs no faster than 1 / (2 p call).
#pragma once

#include "plan_records.h"

struct move_caps {
  double speed_mm_s = 0.0;         // the cruise speed the move may not pass
  double acceleration_mm_s2 = 0.0;
  bool board_bound = false;        // the board's pace, not the axes or the feed, set the speed
};

move_caps caps_of_move(const plan_request& move, const motion_limits& limits);

// The greatest acceleration along a direction (junctions use it).
double acceleration_along(plan_direction direction, const motion_limits& limits);
