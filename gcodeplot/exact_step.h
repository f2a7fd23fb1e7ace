// Exact stepping: each move ends with the tool on the move's end point,
// rounded to the nearest whole step on each axis.
//
// The tool's position is kept in whole steps, as integers, so nothing is
// lost from move to move however many short moves a program holds. A move
// from whole-step position A to B makes exactly |B - A| pulses on each
// axis, spread evenly as a digital differential analyser spreads them: over
// N = max(|dx|, |dy|) iterations the axis of the larger change pulses on
// every iteration, and the other axis has made round(i |d| / N) pulses (a
// half rounded up) after iteration i. Within an iteration X pulses before
// Y, and each pulse is followed by the wait of its axis, as in the
// plotters. The direction lines are written once per move, before its
// pulses: X_DIR then Y_DIR, at the calibration's level for a change of zero
// or more and the other level for a negative one.
//
// The output is the run's (run_output.h): the writes go through the port's
// operations, segment_begins() comes before each move's direction writes,
// and a move along one axis is handed over as one pulse train when the
// output takes trains.
#pragma once

#include <cmath>
#include <cstdint>

#include "motion_state.h"
#include "stepper_port.h"

struct whole_steps {
  std::int64_t x = 0;
  std::int64_t y = 0;

  bool operator==(const whole_steps&) const = default;
};

// The nearest whole step of a position in steps; a half is rounded away
// from zero (2.5 to 3, -2.5 to -3). The position must lie in the step range
// (gcode_step_check.h).
inline std::int64_t nearest_step(double steps) { return std::llround(steps); }

inline whole_steps nearest_steps(double x_mm, double y_mm, double kx, double ky) {
  return {nearest_step(x_mm * kx), nearest_step(y_mm * ky)};
}

// The pulses of a move of change_x and change_y whole steps (both >= 0),
// spread evenly, each followed by its wait.
template <typename Output>
void pulse_evenly(Output& out, motion_state& motion, std::int64_t change_x, std::int64_t change_y) {
  using namespace stepper_port;
  const std::int64_t n = change_x > change_y ? change_x : change_y;
  if constexpr (requires { out.pulse_train(X_STEP, n, motion.pacing_total, 0); }) {
    if (change_y == 0 || change_x == 0) {
      // Along one axis every iteration pulses that axis alone.
      if (n > 0) {
        const bool along_x = change_x > 0;
        out.pulse_train(along_x ? X_STEP : Y_STEP, n, motion.pacing_total,
                        along_x ? motion.delay_x : motion.delay_y);
      }
      return;
    }
  }
  // Each axis's remainder, in units of 1 / (2N), starts at one half: an
  // axis pulses when it reaches a whole, so its count after iteration i is
  // floor((2 i |d| + N) / 2N).
  const std::int64_t whole = 2 * n;
  std::int64_t rest_x = n;
  std::int64_t rest_y = n;
  for (std::int64_t i = 0; i < n; ++i) {
    rest_x += 2 * change_x;
    if (rest_x >= whole) {
      rest_x -= whole;
      step_pulse(out, X_STEP);
      out.pace(motion.pacing_total, motion.delay_x);
    }
    rest_y += 2 * change_y;
    if (rest_y >= whole) {
      rest_y -= whole;
      step_pulse(out, Y_STEP);
      out.pace(motion.pacing_total, motion.delay_y);
    }
  }
}

template <typename Output>
void step_exact_through(Output& out, motion_state& motion, whole_steps& at, whole_steps target) {
  using namespace stepper_port;
  const std::int64_t dx = target.x - at.x;
  const std::int64_t dy = target.y - at.y;
  out.segment_begins();
  set_line(out, X_DIR, dx >= 0 ? motion.dir_x : 1 - motion.dir_x);
  set_line(out, Y_DIR, dy >= 0 ? motion.dir_y : 1 - motion.dir_y);
  pulse_evenly(out, motion, dx < 0 ? -dx : dx, dy < 0 ? -dy : dy);
  at = target;
  motion.pos_x = static_cast<double>(at.x);
  motion.pos_y = static_cast<double>(at.y);
}
