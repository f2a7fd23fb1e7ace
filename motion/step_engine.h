// The stepping engine's rule, written once for every kind of run.
//
// A run hands the engine its output (run_output.h): where the line writes
// and the waits go, and what happens to a segment the engine cannot step.
// The rule itself never changes with the output.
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

  out.segment_begins();
  set_line(out, X_DIR, dx >= 0.0 ? state.dir_x : 1 - state.dir_x);
  set_line(out, Y_DIR, dy >= 0.0 ? state.dir_y : 1 - state.dir_y);

  if (!(length <= max_segment_steps)) {
    out.stop_overlong_segment();
  }
  const auto n = static_cast<std::int32_t>(length);

  // Along one axis the rule is plain: that axis's |u| is exactly 1 and the
  // other's exactly 0, so the first sub-step gathers exactly 1.0 and does
  // not pulse, and every later one pulses: n - 2 pulses of one axis, each
  // with its wait. An output that takes such a train whole (a preview)
  // gets it in one call.
  if constexpr (requires { out.pulse_train(X_STEP, std::int64_t{0}, state.pacing_total, 0); }) {
    const bool along_x = abs_ux == 1.0 && abs_uy == 0.0;
    if (n > 1 && (along_x || (abs_uy == 1.0 && abs_ux == 0.0))) {
      out.pulse_train(along_x ? X_STEP : Y_STEP, std::int64_t{n} - 2, state.pacing_total,
                      along_x ? state.delay_x : state.delay_y);
      state.pos_x = state.pos_x + static_cast<double>(n) * ux;
      state.pos_y = state.pos_y + static_cast<double>(n) * uy;
      return;
    }
  }

  double acc_x = 0.0;
  double acc_y = 0.0;
  for (std::int32_t i = 1; i < n; ++i) {
    acc_x = acc_x + abs_ux;
    acc_y = acc_y + abs_uy;
    if (acc_x > 1.0) {
      acc_x = acc_x - 1.0;
      step_pulse(out, X_STEP);
      out.pace(state.pacing_total, state.delay_x);
    }
    if (acc_y > 1.0) {
      acc_y = acc_y - 1.0;
      step_pulse(out, Y_STEP);
      out.pace(state.pacing_total, state.delay_y);
    }
  }

  state.pos_x = state.pos_x + static_cast<double>(n) * ux;
  state.pos_y = state.pos_y + static_cast<double>(n) * uy;
}
