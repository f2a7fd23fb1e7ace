// A run output for the curve tests: the walk and the engine run as in a
// plotter, but nothing reaches a board and nothing is printed. The pulses
// are counted per axis and per level of the axis's direction line, and
// the waits are summed into the pacing total as a plotter sums them.
#pragma once

#include <cstdint>
#include <iomanip>
#include <ostream>
#include <stdexcept>

#include "motion_state.h"
#include "pacing_delay.h"
#include "port_wiring.h"

struct counting_run {
  static constexpr bool on_the_table = false;

  int segments = 0;            // as the engine announces them
  int level_x = 0;             // the direction levels last written
  int level_y = 0;
  int pulses_x[2] = {0, 0};    // X pulses while X_DIR was low, high
  int pulses_y[2] = {0, 0};

  void declare_revision(float) {}
  void error_handling(int, int) {}
  void configure_port(int, int, int) {}
  void walk_begins(const machine_config&) {}
  void walk_ends() {}
  void segment_begins() { ++segments; }

  // A rising step line is a pulse.
  void bit_out(stepper_port::line line, int level) {
    if (line == stepper_port::X_DIR) {
      level_x = level;
    } else if (line == stepper_port::Y_DIR) {
      level_y = level;
    } else if (line == stepper_port::X_STEP && level == 1) {
      ++pulses_x[level_x];
    } else if (line == stepper_port::Y_STEP && level == 1) {
      ++pulses_y[level_y];
    }
  }

  void pace(double& pacing_total, std::int32_t delay_units) { ::pace(pacing_total, delay_units); }
  void dwell(double) {}

  [[noreturn]] void stop_overlong_segment() {
    throw std::runtime_error("a segment too long for the engine");
  }
};

// What a whole walk did: its segments, its pulses per axis towards + and
// towards - (the direction levels read through the calibration's dir), and
// where the engine's tracked position and pacing total ended.
struct walk_totals {
  int segments;
  int x_plus, x_minus, y_plus, y_minus;
  double pos_x, pos_y, pacing_total;

  bool operator==(const walk_totals&) const = default;

  friend std::ostream& operator<<(std::ostream& out, const walk_totals& t) {
    return out << std::setprecision(17) << "{" << t.segments << ", " << t.x_plus << ", "
               << t.x_minus << ", " << t.y_plus << ", " << t.y_minus << ", " << t.pos_x << ", "
               << t.pos_y << ", " << t.pacing_total << "}";
  }
};

inline walk_totals totals_of(const counting_run& run, const motion_state& motion) {
  return {run.segments,
          run.pulses_x[motion.dir_x],
          run.pulses_x[1 - motion.dir_x],
          run.pulses_y[motion.dir_y],
          run.pulses_y[1 - motion.dir_y],
          motion.pos_x,
          motion.pos_y,
          motion.pacing_total};
}
