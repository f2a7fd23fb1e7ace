// The stepping engine's rule, written once for every kind of run.
//
// A run hands the engine its output: where the line writes and the waits go,
// and what happens to a segment the engine cannot step. The plotters' output
// (board_run.h) writes the board and performs every wait; a preview's counts
// them instead. The rule itself never changes with the output, and, being a
// template, costs the plotters no call through a pointer.
//
// An output provides:
//   void set_line(stepper_port::line, int level);
//   void step_pulse(stepper_port::line);
//   void pace(double& pacing_total, std::int32_t delay_units);
//   [[noreturn]] void stop_overlong_segment();
//   static constexpr bool prints_progress;  // the walks' progress lines
#pragma once

#include <cmath>
#include <cstdint>

#include "motion_state.h"
#include "stepper_port.h"

template <typename Output>
void step_segment_through(Output& out, motion_state& state, double target_x, double target_y) {
  using namespace stepper_port;
  const double dx = target_x - state.pos_x;
  const double dy = target_y - state.pos_y;
  const double length = std::sqrt(dy * dy + dx * dx);
  double ux = 0.0;
  double uy = 0.0;
  if (length > 0.0) {
    ux = dx / length;
    uy = dy / length;
  }
  const double abs_ux = std::fabs(ux);
  const double abs_uy = std::fabs(uy);

  out.set_line(X_DIR, dx >= 0.0 ? state.dir_x : 1 - state.dir_x);
  out.set_line(Y_DIR, dy >= 0.0 ? state.dir_y : 1 - state.dir_y);

  if (!(length <= max_segment_steps)) {
    out.stop_overlong_segment();
  }
  const auto n = static_cast<std::int32_t>(length);

  double acc_x = 0.0;
  double acc_y = 0.0;
  for (std::int32_t i = 1; i < n; ++i) {
    acc_x = acc_x + abs_ux;
    acc_y = acc_y + abs_uy;
    if (acc_x > 1.0) {
      acc_x = acc_x - 1.0;
      out.step_pulse(X_STEP);
      out.pace(state.pacing_total, state.delay_x);
    }
    if (acc_y > 1.0) {
      acc_y = acc_y - 1.0;
      out.step_pulse(Y_STEP);
      out.pace(state.pacing_total, state.delay_y);
    }
  }

  state.pos_x = state.pos_x + static_cast<double>(n) * ux;
  state.pos_y = state.pos_y + static_cast<double>(n) * uy;
}
