// The speed plan of a G-code program: each move that goes anywhere one
// planned move (an arc too, whatever its chords), the table's limits from
// its settings and calibration, and rest wherever the walk stands.
//
// The plan holds one record per program move, in the program's order, so
// the walk finds move m's profile at plan.moves[m]: dwells and program
// stops are records of length 0 that mark a place to stand and carry their
// wait. One more record, after the last move, carries the settle of the
// tool's last raise when the walk ends with the tool down. The walk stands
// before the first move, after a dwell, at each change of the tool lift
// (the rule set_tool in gcode_path.h follows) and at a program stop that
// pauses; a dwell's seconds and a lift's settle are the waits before the
// next record, so the plan's duration counts them.
#pragma once

#include <functional>
#include <string>

#include "gcode_program.h"
#include "plan_records.h"
#include "table_settings.h"

// With both accelerations set, a run is paced by its plan; else by the
// entered delay.
bool plans_the_run(const table_settings& settings);

// The table's limits: the settings in the planner's units, with the
// calibration's steps per millimetre (kx, ky; their size).
motion_limits gcode_motion_limits(const table_settings& settings, double kx, double ky);

// The first move whose feed cannot be planned ("LINE: message"), or empty:
// a G1, G2 or G3 must run at a feed above 0.
std::string gcode_feed_fault(const gcode_program& program);

// The speed of a move in mm/s from its feed and length: G0 at the rapid
// speed, a move without F at the table's feed, G93's F moves per minute.
double gcode_move_speed(const gcode_move& move, double length_mm, const table_settings& settings);

struct gcode_plan_input {
  const gcode_program& program;
  const table_settings& settings;  // the limits, the feed and the lift
  bool optional_stops = false;     // M1 pauses, and so is a place to stand
  double kx = 0.0;                 // the calibration's steps per millimetre
  double ky = 0.0;
};

// Each record's request in order: what plan_gcode plans.
void for_each_plan_request(const gcode_plan_input& input,
                           const std::function<void(const plan_request&)>& add);

// The plan; throws std::invalid_argument naming a bad setting or a move
// (its program line) that cannot be planned.
motion_plan plan_gcode(const gcode_plan_input& input);
