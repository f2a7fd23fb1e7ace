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

// Where a segment of exact stepping stands: the iterations of its spread
// that are made, and whether the X pulse of the next one is made already
// (a walk taken up again after a kill that fell between the two pulses of
// an iteration). A segment of n iterations is whole at {n, false}.
struct segment_point {
  std::int64_t iteration = 0;
  bool x_made = false;

  bool operator==(const segment_point&) const = default;
};

// An axis's remainder in the spread after `iteration` of n iterations, for
// a change of `change` steps (0 <= change <= n), in units of 1 / (2n):
// (n + 2 iteration change) mod 2n, and the pulses it has made by then,
// floor((2 iteration change + n) / 2n). A segment spans fewer than 2^32
// steps (step_range.h), so iteration x change fits in 64 bits.
struct spread_place {
  std::int64_t remainder = 0;
  std::int64_t pulses = 0;
};
inline spread_place spread_after(std::int64_t n, std::int64_t change, std::int64_t iteration) {
  if (n == 0) {
    return {};
  }
  const auto product = static_cast<std::uint64_t>(iteration) * static_cast<std::uint64_t>(change);
  const auto whole = static_cast<std::int64_t>(product / static_cast<std::uint64_t>(n));
  const auto part = static_cast<std::int64_t>(product % static_cast<std::uint64_t>(n));
  const bool past_half = 2 * part >= n;
  return {n + 2 * part - (past_half ? 2 * n : 0), whole + (past_half ? 1 : 0)};
}

// The pulses each axis has made at a point of a segment of change_x and
// change_y steps (both >= 0).
inline whole_steps pulses_made(std::int64_t change_x, std::int64_t change_y, segment_point at) {
  const std::int64_t n = change_x > change_y ? change_x : change_y;
  return {spread_after(n, change_x, at.iteration).pulses + (at.x_made ? 1 : 0),
          spread_after(n, change_y, at.iteration).pulses};
}

// The pulses of a move of change_x and change_y whole steps (both >= 0),
// spread evenly, each followed by its wait, from the point `from` of the
// spread on. An output that follows_iterations may end the segment before
// any iteration: the point reached is returned ({n, false} when whole).
template <walk_output Output>
segment_point pulse_evenly(Output& out, motion_state& motion, std::int64_t change_x,
                           std::int64_t change_y, segment_point from = {}) {
  using namespace stepper_port;
  const std::int64_t n = change_x > change_y ? change_x : change_y;
  if constexpr (takes_pulse_trains<Output> && !follows_iterations<Output>) {
    if (change_y == 0 || change_x == 0) {
      // Along one axis every iteration pulses that axis alone.
      const std::int64_t count = n - from.iteration - (from.x_made ? 1 : 0);
      if (count > 0) {
        pulse_train(out, motion, change_x > 0 ? X_STEP : Y_STEP, count);
      }
      return {n, false};
    }
  }
  // Each axis's remainder, in units of 1 / (2N), starts at one half: an
  // axis pulses when it reaches a whole, so its count after iteration i is
  // floor((2 i |d| + N) / 2N).
  const std::int64_t whole = 2 * n;
  std::int64_t rest_x = spread_after(n, change_x, from.iteration).remainder;
  std::int64_t rest_y = spread_after(n, change_y, from.iteration).remainder;
  bool x_made = from.x_made;
  for (std::int64_t i = from.iteration; i < n; ++i) {
    if constexpr (follows_iterations<Output>) {
      if (!out.iteration_begins(i, n)) {
        return {i, x_made};
      }
    }
    rest_x += 2 * change_x;
    if (rest_x >= whole) {
      rest_x -= whole;
      if (!x_made) {
        pulse_and_wait(out, motion, X_STEP);
      }
    }
    x_made = false;
    rest_y += 2 * change_y;
    if (rest_y >= whole) {
      rest_y -= whole;
      pulse_and_wait(out, motion, Y_STEP);
    }
  }
  return {n, false};
}

// Moves the tool from the whole-step position start to target, from the
// point `from` of the segment on (its direction writes always come
// first). The motion state's position is left where the tool stands: the
// target, or where an output that follows_iterations ended the segment.
template <walk_output Output>
segment_point step_exact_segment(Output& out, motion_state& motion, whole_steps start,
                                 whole_steps target, segment_point from = {}) {
  const std::int64_t dx = target.x - start.x;
  const std::int64_t dy = target.y - start.y;
  const std::int64_t change_x = dx < 0 ? -dx : dx;
  const std::int64_t change_y = dy < 0 ? -dy : dy;
  begin_segment(out, motion, dx >= 0, dy >= 0);
  const segment_point reached = pulse_evenly(out, motion, change_x, change_y, from);
  const std::int64_t n = change_x > change_y ? change_x : change_y;
  if (reached.iteration == n) {
    motion.pos_x = static_cast<double>(target.x);
    motion.pos_y = static_cast<double>(target.y);
  } else {
    const whole_steps made = pulses_made(change_x, change_y, reached);
    motion.pos_x = static_cast<double>(start.x + (dx < 0 ? -made.x : made.x));
    motion.pos_y = static_cast<double>(start.y + (dy < 0 ? -made.y : made.y));
  }
  return reached;
}

// Moves the tool from where the exact rule left it to target.
template <walk_output Output>
void step_exact_through(Output& out, motion_state& motion, whole_steps target) {
  step_exact_segment(out, motion, tracked_whole_steps(motion), target);
}
