// The preview's output: the port writes replayed and the waits counted.
#include "preview_run.h"

#include "millimetres.h"
#include "run_exit.h"

// Counts what a run would do to the board and follows where the tool would go. walk_begins starts
// the replay from the line levels written so far, which pulse_train needs, and walk_ends closes
// the last segment and hands the levels back. The first position outside the travel is kept once,
// found by arithmetic in pulse_train or taken by note_exit after a single pulse; left_ guards
// both.
void preview_run::walk_begins(const machine_config& config) {
  replay_.emplace(config.x.dir, config.y.dir, keep_path_);
  replay_->start_levels(levels_);
  const pathreplay::mm_per_step scale = pathreplay::scale_of(config);
  mm_per_step_x_ = scale.x;
  mm_per_step_y_ = scale.y;
  replay_->measure_lengths(scale.x, scale.y);
  x_ = travel_ ? steps_within(travel_->x_min, travel_->x_max, config.x)
               : step_range{-far_steps, far_steps};
  y_ = travel_ ? steps_within(travel_->y_min, travel_->y_max, config.y)
               : step_range{-far_steps, far_steps};
  walking_ = true;
}

void preview_run::walk_ends() {
  // segment_begins closes the segment before it, so the last one is closed here.
  if (segments_ > 0) {
    segment_ends();
  }
  levels_ = replay_->levels();
  walking_ = false;
  progress_.finish();
}

void preview_run::pulse_train(stepper_port::line line, std::int64_t count, double&,
                              std::int32_t) {
  // Position, pulses and calls are taken before the replay advances, since the exit is counted
  // from them.
  const pathreplay::step_point from = replay_->path().end();
  const auto before = replay_->pulses(line == stepper_port::X_STEP ? pathreplay::axis::x
                                                                   : pathreplay::axis::y);
  const std::int64_t calls_before = calls_;
  tool_just_moved_ = false;
  replay_->pulses_of(line, count);
  calls_ += 2 * count;
  progress_.pulses(count);
  if (left_ || count <= 0) {
    return;
  }
  // The first pulse of the train that stands outside, if any: the train
  // moves one axis one way, so it is found by arithmetic.
  const bool along_x = line == stepper_port::X_STEP;
  const step_range& range = along_x ? x_ : y_;
  const std::int64_t start = along_x ? from.x : from.y;
  const pathreplay::step_point to = replay_->path().end();
  const std::int64_t end = along_x ? to.x : to.y;
  if (end == start) {
    return;  // the axis is switched off: nothing moved
  }
  const std::int64_t sign = end > start ? 1 : -1;
  std::int64_t k = 1;
  // From 90 with a high limit of 100, moving up, k is 11 and the exit 101; a train of 10 stays
  // inside. When the first step is already outside, k stays 1.
  if (start + sign >= range.low && start + sign <= range.high) {
    k = sign > 0 ? range.high - start + 1 : start - range.low + 1;
  }
  if (k > count) {
    return;
  }
  left_ = true;
  exit_.at = from;
  (along_x ? exit_.at.x : exit_.at.y) = start + sign * k;
  const auto& x = replay_->pulses(pathreplay::axis::x);
  const auto& y = replay_->pulses(pathreplay::axis::y);
  const std::int64_t others = along_x ? y.plus + y.minus : x.plus + x.minus;
  const std::int64_t own = before.plus + before.minus + k;
  exit_.x_pulses_until = along_x ? own : others;
  exit_.y_pulses_until = along_x ? others : own;
  exit_.calls_until = calls_before + 2 * k;
  exit_.dwell_seconds_until = wait_seconds();
}

// bit_out has already counted and replayed the pulse, so the totals include it.
void preview_run::note_exit() {
  left_ = true;
  exit_.at = replay_->path().end();
  const auto& x = replay_->pulses(pathreplay::axis::x);
  const auto& y = replay_->pulses(pathreplay::axis::y);
  exit_.x_pulses_until = x.plus + x.minus;
  exit_.y_pulses_until = y.plus + y.minus;
  exit_.calls_until = calls_;
  exit_.dwell_seconds_until = wait_seconds();
}

void preview_run::stop_overlong_segment() {
  end_run(
      "\n\nA segment of the path is too long for the stepping engine, or not a number "
      "(the limit is 2147483647 steps): the plotter would stop there and switch the "
      "motors off. Program terminated.\n\n");
}
