#include "preview_run.h"

#include "millimetres.h"
#include "run_exit.h"

preview_run::preview_run(const machine_config& config, bool keep_path,
                         const step_range* travel_x, const step_range* travel_y)
    : replay_(config.x.dir, config.y.dir, keep_path),
      mm_per_step_x_(pathreplay::scale_of(config).x),
      mm_per_step_y_(pathreplay::scale_of(config).y),
      x_(travel_x != nullptr ? *travel_x : step_range{-far_steps, far_steps}),
      y_(travel_y != nullptr ? *travel_y : step_range{-far_steps, far_steps}) {
  using namespace stepper_port;
  replay_.start_levels((1U << X_ON) | (1U << Y_ON));
}

void preview_run::note_exit() {
  left_ = true;
  exit_.at = replay_.path().end();
  const auto& x = replay_.pulses(pathreplay::axis::x);
  const auto& y = replay_.pulses(pathreplay::axis::y);
  exit_.x_pulses_until = x.plus + x.minus;
  exit_.y_pulses_until = y.plus + y.minus;
  exit_.writes_until = replay_.writes();
}

void preview_run::stop_overlong_segment() {
  end_run(
      "\n\nA segment of the path is too long for the stepping engine, or not a number "
      "(the limit is 2147483647 steps): the plotter would stop there and switch the "
      "motors off. Program terminated.\n\n");
}
