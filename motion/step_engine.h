// The plotters' stepping rule, written once for every kind of run. It
// turns each straight segment of the path into direction levels and step
// pulses:
//
//   n = length of the segment in whole steps (truncated);
//   n - 1 sub-steps, each adding |ux| and |uy| to an accumulator per axis;
//   an axis pulses when its accumulator exceeds 1.0 (strictly), X first;
//   every pulse is followed by one wait of that axis's delay;
//   the tracked position (motion_state) then advances by n unit vectors,
//   so the fraction beyond n is carried into the next segment's difference.
//
// A straight move of L whole steps along one axis therefore makes L - 2
// pulses; that count is part of the printed pacing total and is kept, as
// is the fractional position the progress lines print. A segment of no
// defined length or longer than max_segment_steps ends the run through the
// output.
#pragma once

#include <cmath>
#include <cstdint>

#include "motion_state.h"
#include "run_output.h"
#include "step_pulses.h"
#include "step_range.h"

template <run_output Output>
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

  begin_segment(out, state, dx >= 0.0, dy >= 0.0);

  if (!within_step_range(length, max_segment_steps)) {
    out.stop_overlong_segment();
  }
  const auto n = static_cast<std::int32_t>(length);

  // Along one axis the rule is plain: that axis's |u| is exactly 1 and the
  // other's exactly 0, so the first sub-step gathers exactly 1.0 and does
  // not pulse, and every later one pulses: n - 2 pulses of one axis, each
  // with its wait, handed over as one train.
  if constexpr (takes_pulse_trains<Output>) {
    const bool along_x = abs_ux == 1.0 && abs_uy == 0.0;
    if (n > 1 && (along_x || (abs_uy == 1.0 && abs_ux == 0.0))) {
      pulse_train(out, state, along_x ? X_STEP : Y_STEP, std::int64_t{n} - 2);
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
      pulse_and_wait(out, state, X_STEP);
    }
    if (acc_y > 1.0) {
      acc_y = acc_y - 1.0;
      pulse_and_wait(out, state, Y_STEP);
    }
  }

  state.pos_x = state.pos_x + static_cast<double>(n) * ux;
  state.pos_y = state.pos_y + static_cast<double>(n) * uy;
}
