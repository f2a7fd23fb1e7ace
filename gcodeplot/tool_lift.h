// Where a program's tool is down: the rule a program is read by, each
// move marked as drawn or travelled, and the figures the summary gives.
//
// Writers say it their own way, and programs mix them (a CAM program
// starts its spindle with M3 and lifts with Z), so the reader notes every
// way for each move (lift_signal) and the rule is chosen once the whole
// program is read, by the precedence of lift_rule (gcode_program.h).
#pragma once

#include <cstdint>

#include "gcode_program.h"

// The bits of gcode_move::down_by: the ways that had the tool down.
enum lift_signal : std::uint8_t {
  down_by_z = 1,        // Z at or below 0 where the move ends
  down_by_m300 = 2,     // M300 S30 in force
  down_by_spindle = 4,  // M3 or M4 in force, and S not 0
};

lift_rule choose_lift_rule(const gcode_summary& summary);

// Chooses the rule and marks each move by it: a rapid move never draws,
// a line or an arc draws when the rule has the tool down for it.
void mark_drawn_moves(gcode_program& program);

// "Z", "M300", "M3/M5", "G0/G1": the words the rule reads.
const char* lift_rule_name(lift_rule rule);

// Whether a word means the lift under a rule, rather than nothing.
bool means_the_lift(ignored_word word, lift_rule rule);

struct lift_figures {
  std::int64_t strokes = 0;  // runs of drawn moves, each begun by lowering the tool
  std::int64_t lifts = 0;    // times the tool is raised, the last one included
  double drawn_mm = 0.0;
  double travel_mm = 0.0;
};

// What a walk with a lift makes of the program. The tool is raised before
// a program stop (M0, M1), so as not to soak the paper while it waits,
// and at the end.
lift_figures measure_lifts(const gcode_program& program);

// The level the tool must have before a move: down for a drawn move, up
// for travel and before a program stop; a dwell leaves it as it is.
inline bool tool_down_for(const gcode_move& move, bool down_now) {
  if (move.kind == gcode_move_kind::dwell) {
    return down_now;
  }
  return move.draws;
}
