// The lift rule of a program, its drawn moves, and the strokes and lengths
// a walk with a lift makes.
#include "tool_lift.h"

#include <cmath>

#include "arc_chords.h"

namespace {

std::int64_t count_of(const gcode_summary& summary, ignored_word word) {
  return summary.ignored[static_cast<int>(word)];
}

// Zero for the moves rule matches no bit of down_by, so mark_drawn_moves must test for that rule
// before it masks.
std::uint8_t signal_of(lift_rule rule) {
  switch (rule) {
    case lift_rule::z: return down_by_z;
    case lift_rule::m300: return down_by_m300;
    case lift_rule::spindle: return down_by_spindle;
    case lift_rule::moves: break;
  }
  return 0;
}

// The length of a move from (x, y), in millimetres: an arc's as the mean
// of its start and end radius times its sweep.
double length_of(const gcode_move& move, double x, double y) {
  if (is_arc(move.kind)) {
    const arc_geometry arc = arc_of(x, y, move);
    // The sweep can be negative, a length cannot: a sweep of -2 radians between radii 10 and 11
    // gives 2 * 21 / 2 = 21 mm.
    return std::fabs(arc.sweep) * (arc.start_radius + arc.end_radius) / 2.0;
  }
  return std::hypot(move.x - x, move.y - y);
}

}  // namespace

lift_rule choose_lift_rule(const gcode_summary& summary) {
  // Z heights on one side of the threshold only cannot tell drawing from travel, so such a program
  // falls through to the next signal.
  if (summary.z_above && summary.z_at_or_below) {
    return lift_rule::z;
  }
  if (count_of(summary, ignored_word::M300) > 0) {
    return lift_rule::m300;
  }
  // M5 alone does not select this rule, since it never lowers the tool.
  if (count_of(summary, ignored_word::M3) + count_of(summary, ignored_word::M4) > 0) {
    return lift_rule::spindle;
  }
  return lift_rule::moves;
}

void mark_drawn_moves(gcode_program& program) {
  const lift_rule rule = choose_lift_rule(program.summary);
  program.summary.lift = rule;
  const std::uint8_t signal = signal_of(rule);
  for (std::size_t k = 0; k < program.moves.size(); ++k) {
    gcode_move& move = program.moves[k];
    const bool drawing_kind = move.kind == gcode_move_kind::line || is_arc(move.kind);
    // With down_by at 5 (Z and spindle), the move draws under the Z rule (5 & 1) but is travel
    // under M300 (5 & 2 is 0).
    move.draws = drawing_kind && (rule == lift_rule::moves || (move.down_by & signal) != 0);
  }
}

const char* lift_rule_name(lift_rule rule) {
  switch (rule) {
    case lift_rule::z: return "Z";
    case lift_rule::m300: return "M300";
    case lift_rule::spindle: return "M3/M5";
    case lift_rule::moves: break;
  }
  return "G0/G1";
}

bool means_the_lift(ignored_word word, lift_rule rule) {
  switch (rule) {
    case lift_rule::z: return word == ignored_word::Z;
    case lift_rule::m300: return word == ignored_word::M300 || word == ignored_word::S;
    case lift_rule::spindle:
      return word == ignored_word::M3 || word == ignored_word::M4 || word == ignored_word::M5 ||
             word == ignored_word::S;
    case lift_rule::moves: break;
  }
  return false;
}

// Reads the draws marks, so mark_drawn_moves must have run first. Travel, line, dwell, line,
// travel, line gives 2 strokes and 2 lifts: the dwell does not split the first stroke.
lift_figures measure_lifts(const gcode_program& program) {
  lift_figures figures;
  bool down = false;
  double x = 0.0;
  double y = 0.0;
  for (const gcode_move& move : program.moves) {
    const bool wanted = tool_down_for(move, down);
    if (wanted != down) {
      (wanted ? figures.strokes : figures.lifts) += 1;
      down = wanted;
    }
    if (moves_the_tool(move.kind)) {
      (move.draws ? figures.drawn_mm : figures.travel_mm) += length_of(move, x, y);
    }
    x = move.x;
    y = move.y;
  }
  // The tool starts up, so this last lift makes lifts equal strokes.
  figures.lifts += down ? 1 : 0;
  return figures;
}
