// The speed plan's records: a move as the walk asks for it, the table's
// limits, and a move as planned.
//
// Units throughout: millimetres, seconds, mm/s and mm/s². A move is planned
// as a whole, an arc too: the chords that draw an arc share its one profile,
// so the plan holds one record per program move however many chords the
// walk cuts, and the plan's memory grows with the moves alone.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// A direction of travel in the table's plane; a unit vector.
struct plan_direction {
  double x = 1.0;
  double y = 0.0;
};

// One move of the program, as the walk hands it to the planner.
struct plan_request {
  double length_mm = 0.0;  // along the path: an arc's length, not its chord
  plan_direction start;    // the tangent where the move begins
  plan_direction end;      // and where it ends: an arc's differs from its start
  double speed_mm_s = 0.0; // the feed asked for (the rapid speed for G0)
  // 0 for a straight move; an arc's radius, positive when it turns
  // anticlockwise (G3), negative clockwise (G2).
  double arc_radius_mm = 0.0;
  // The pulses the walk makes along the move, when it knows them (0: the
  // planner reckons them from the steps per millimetre). A short move's
  // rounding to whole steps can make it denser than its length says, and
  // the board's pace is what they must keep to.
  std::int64_t pulses = 0;
  // The table stands still before the move: the first move, after a dwell,
  // a change of the tool's lift, a pause for the operator.
  bool rest_before = false;
  double wait_before_s = 0.0;  // how long it stands there when known (a dwell); implies rest
  std::int32_t line = 0;       // the program line, for the written plan
};

// What the table and the board can do. Each axis has its own limits; a
// move's speed and acceleration along its path are capped so that neither
// axis's share exceeds its own.
struct motion_limits {
  double max_speed_x = 0.0;  // mm/s
  double max_speed_y = 0.0;
  double acceleration_x = 0.0;  // mm/s²
  double acceleration_y = 0.0;
  double junction_deviation_mm = 0.0;
  double steps_per_mm_x = 0.0;
  double steps_per_mm_y = 0.0;
  // One board call, in seconds (porttime measures it); 0 for a board too
  // fast to matter. A pulse is two calls, so pulses come no closer than
  // twice this.
  double board_call_s = 0.0;
};

// A move as planned: a trapezoid of speed over distance, accelerating from
// the entry speed to the cruise speed, cruising, and decelerating to the
// exit speed, all at one acceleration. A short move may never cruise: its
// cruise speed is then the peak where the two ramps meet.
struct planned_move {
  double length_mm = 0.0;
  double entry_mm_s = 0.0;
  double cruise_mm_s = 0.0;
  double exit_mm_s = 0.0;
  double acceleration_mm_s2 = 0.0;
  double start_s = 0.0;  // when the move begins, from the start of the run
  std::int32_t line = 0;
};

// What one move costs the plan in memory (the records are held in one
// vector, with nothing else kept for each move).
inline constexpr std::size_t planned_move_bytes = sizeof(planned_move);

struct motion_plan {
  std::vector<planned_move> moves;
  double duration_s = 0.0;  // from the start of the first move to rest after the last
  // Moves whose speed the board's pace bounded more tightly than the
  // table's limits and the feed: the board cannot give what they ask.
  std::int64_t moves_slowed_by_board = 0;
};

// A stretch of the program run on a profile other than the plan's: a feed
// hold slowing to rest, or a resume accelerating from rest. Piece j covers
// move first_move + j, from first_offset_mm along it for j = 0 and from its
// start for the others, over the piece's length; the pieces' start times
// are on the run's clock.
struct plan_detour {
  std::size_t first_move = 0;
  double first_offset_mm = 0.0;
  std::vector<planned_move> pieces;
};
