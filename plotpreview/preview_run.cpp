#include "preview_run.h"

#include "run_exit.h"

namespace {

constexpr std::int64_t far = std::int64_t{1} << 62;

}  // namespace

void preview_run::walk_begins(const machine_config& config) {
  replay_.emplace(config.x.dir, config.y.dir, keep_path_);
  replay_->start_levels(levels_);
  mm_per_step_x_ = axis_mm_per_step(config.x);
  mm_per_step_y_ = axis_mm_per_step(config.y);
  x_ = travel_ ? steps_within(travel_->x_min, travel_->x_max, config.x) : step_range{-far, far};
  y_ = travel_ ? steps_within(travel_->y_min, travel_->y_max, config.y) : step_range{-far, far};
  walking_ = true;
}

void preview_run::walk_ends() {
  if (segments_ > 0) {
    segment_ends();
  }
  levels_ = replay_->levels();
  walking_ = false;
}

void preview_run::note_exit() {
  left_ = true;
  exit_.at = replay_->path().end();
  const auto& x = replay_->pulses(pathreplay::axis::x);
  const auto& y = replay_->pulses(pathreplay::axis::y);
  exit_.x_pulses_until = x.plus + x.minus;
  exit_.y_pulses_until = y.plus + y.minus;
  exit_.calls_until = calls_;
}

void preview_run::stop_overlong_segment() {
  end_run(
      "\n\nA segment of the path is too long for the stepping engine, or not a number "
      "(the limit is 2147483647 steps): the plotter would stop there and switch the "
      "motors off. Program terminated.\n\n");
}
