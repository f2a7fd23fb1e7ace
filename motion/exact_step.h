// Exact stepping: each move ends with the tool on the move's end point,
// rounded to the nearest whole step on each axis.
//
// The tool's position stays a whole number of steps, so nothing is lost
// from move to move however many short moves a program holds. It is kept
// in the run's motion_state, as the plotters' engine keeps its own: a
// double holds every whole step of the step range (step_range.h) exactly.
// A move from whole-step position A to B makes exactly |B - A| pulses on
// each axis, spread evenly as a digital differential analyser spreads them:
// over N = max(|dx|, |dy|) iterations the axis of the larger change pulses
// on every iteration, and the other axis has made round(i |d| / N) pulses
// (a half rounded up) after iteration i. Within an iteration X pulses
// before Y, and each pulse is followed by the wait of its axis, as in the
// plotters. The direction lines are written once per move, before its
// pulses, as the engine writes them.
//
// Every target must lie within max_exact_steps of the start: a figure
// checks its whole path against it (within_step_range) before the walk.
#pragma once

#include <cmath>
#include <cstdint>

#include "motion_state.h"
#include "run_output.h"
#include "step_pulses.h"
#include "step_range.h"

struct whole_steps {
  std::int64_t x = 0;
  std::int64_t y = 0;

  bool operator==(const whole_steps&) const = default;
};

// The nearest whole step of a position in steps; a half is rounded away
// from zero (2.5 to 3, -2.5 to -3). The position must lie in the step
// range.
inline std::int64_t nearest_step(double steps) { return std::llround(steps); }

inline whole_steps nearest_steps(double x_mm, double y_mm, double kx, double ky) {
  return {nearest_step(x_mm * kx), nearest_step(y_mm * ky)};
}

// Where the exact rule has left the tool.
inline whole_steps tracked_whole_steps(const motion_state& motion) {
  return {static_cast<std::int64_t>(motion.pos_x), static_cast<std::int64_t>(motion.pos_y)};
}

// The pulses of a move of change_x and change_y whole steps (both >= 0),
// spread evenly, each followed by its wait.
template <walk_output Output>
void pulse_evenly(Output& out, motion_state& motion, std::int64_t change_x, std::int64_t change_y) {
  using namespace stepper_port;
  const std::int64_t n = change_x > change_y ? change_x : change_y;
  if constexpr (takes_pulse_trains<Output>) {
    if (change_y == 0 || change_x == 0) {
      // Along one axis every iteration pulses that axis alone.
      if (n > 0) {
        pulse_train(out, motion, change_x > 0 ? X_STEP : Y_STEP, n);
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
      pulse_and_wait(out, motion, X_STEP);
    }
    rest_y += 2 * change_y;
    if (rest_y >= whole) {
      rest_y -= whole;
      pulse_and_wait(out, motion, Y_STEP);
    }
  }
}

// Moves the tool from where the exact rule left it to target.
template <walk_output Output>
void step_exact_through(Output& out, motion_state& motion, whole_steps target) {
  const whole_steps at = tracked_whole_steps(motion);
  const std::int64_t dx = target.x - at.x;
  const std::int64_t dy = target.y - at.y;
  begin_segment(out, motion, dx >= 0, dy >= 0);
  pulse_evenly(out, motion, dx < 0 ? -dx : dx, dy < 0 ? -dy : dy);
  motion.pos_x = static_cast<double>(target.x);
  motion.pos_y = static_cast<double>(target.y);
}
