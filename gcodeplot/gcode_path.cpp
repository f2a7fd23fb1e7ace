// The G-code figure's steps around its walk: reading, dialogue, the step
// range, progress and closing lines.
#include "gcode_path.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "console_input.h"
#include "gcode_reader.h"
#include "run_exit.h"

namespace {

// A whole-step position in millimetres; 0 on an axis of 0 steps per
// millimetre, which never moves.
double mm_of(double steps, double k) { return k != 0.0 ? steps / k : 0.0; }

// The farther of two positions from the start, in steps.
double farther(double a, double b) { return std::fabs(a) >= std::fabs(b) ? a : b; }

// The position of box's corners farthest along either axis, in steps.
double farthest_steps(const mm_box& box, double kx, double ky) {
  return farther(farther(box.min_x * kx, box.max_x * kx), farther(box.min_y * ky, box.max_y * ky));
}

}  // namespace

gcode_step_refusal check_gcode_steps(const gcode_program& program, double kx, double ky) {
  double x = 0.0;
  double y = 0.0;
  for (const gcode_move& move : program.moves) {
    mm_box box{move.x, move.y, move.x, move.y};
    if (is_arc(move.kind)) {
      box = arc_box(arc_of(x, y, move));
    }
    const double steps = farthest_steps(box, kx, ky);
    if (!(std::fabs(steps) <= max_gcode_steps)) {
      return {move.line, steps};
    }
    x = move.x;
    y = move.y;
  }
  return {};
}

void gcode_prepare(gcode_path& path, const char* file_name) {
  gcode_reading reading = read_gcode_file(file_name);
  if (!reading.error.empty()) {
    std::fflush(stdout);
    std::fprintf(stderr, "%s\n", reading.error.c_str());
    std::exit(1);
  }
  path.file_name = file_name;
  path.program = std::move(reading.program);
}

namespace {

void print_ignored_words(const gcode_summary& summary) {
  std::fputs("Ignored words:       ", stdout);
  const char* separator = "";
  for (int k = 0; k < static_cast<int>(ignored_word::count); ++k) {
    if (summary.ignored[k] > 0) {
      std::printf("%s%s %" PRId64, separator, ignored_word_names[k], summary.ignored[k]);
      separator = ", ";
    }
  }
  std::puts(*separator == '\0' ? "none" : "");
  if (*separator != '\0') {
    std::fputs("  (the table has no Z axis, spindle, coolant or tool changer,\n"
               "   and its speed is the delay below)\n",
               stdout);
  }
}

}  // namespace

std::int32_t gcode_dialogue(gcode_path& path) {
  const gcode_summary& summary = path.program.summary;
  std::fputs("\nG-code Program\n", stdout);
  std::fputs("--------------\n\n", stdout);
  std::printf("Program:             %s\n", path.file_name.c_str());
  std::printf("Lines read:          %6d%s\n", summary.lines,
              summary.ended_by_code ? " (ended by M2 or M30)" : "");
  std::printf("Straight moves:      %6" PRId64 " (%" PRId64 " rapid)\n", summary.straight,
              summary.rapid);
  std::printf("Arcs:                %6" PRId64 "\n", summary.arcs);
  std::printf("Dwells:              %6" PRId64 " (%.3f s)\n", summary.dwells, summary.dwell_seconds);
  std::printf("State codes:         %6" PRId64 " accepted\n", summary.state_codes);
  print_ignored_words(summary);
  std::fputs("The table has no tool lift: rapid moves (G0) draw like G1.\n", stdout);

  path.delay = ask_int32("\nInput stepper motor delay (int 400): ");
  std::fputs("\n\n", stdout);
  std::printf("Stepper motor delay: %6d delay units\n\n", path.delay);
  return path.delay;
}

void gcode_setup(gcode_path& path, const motion_state& motion) {
  const gcode_step_refusal refusal = check_gcode_steps(path.program, motion.kx, motion.ky);
  if (refusal.line != 0) {
    char message[512];
    std::snprintf(message, sizeof message,
                  "\n\n%s:%d: the move reaches %.0f steps from the start, beyond the step "
                  "range (%.0f steps either way). Program terminated.\n\n",
                  path.file_name.c_str(), refusal.line, refusal.steps, max_gcode_steps);
    end_run(message);
  }
  path.walk = gcode_walk_state{};
}

void print_gcode_progress(std::size_t index, const gcode_move& move, const motion_state& motion) {
  std::printf("move %8" PRId64 "  line %8d  x: %10.3f mm  y: %10.3f mm\n",
              static_cast<std::int64_t>(index), move.line, mm_of(motion.pos_x, motion.kx),
              mm_of(motion.pos_y, motion.ky));
  std::fflush(stdout);
}

void gcode_closing(const gcode_path& path, const motion_state& motion) {
  std::int64_t moves = 0;
  for (std::size_t k = 0; k < path.walk.next; ++k) {
    moves += path.program.moves[k].kind != gcode_move_kind::dwell ? 1 : 0;
  }
  std::printf("%" PRId64 " moves made; the tool stands at x: %.3f mm  y: %.3f mm\n\n", moves,
              mm_of(motion.pos_x, motion.kx), mm_of(motion.pos_y, motion.ky));
}
