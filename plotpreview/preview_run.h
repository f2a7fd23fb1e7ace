// The output of a preview run, for the plotters' own stepping engine and
// curve walks: every line write goes into a replay of the port instead of
// the board, and every wait is counted instead of performed. The pulses,
// the path and its extent are therefore those that pathreplay finds in the
// log of the same run on a board.
//
// The replay starts from the levels the drivers' power-up leaves (X_ON and
// Y_ON high); the run's other writes (the port's set-up, power-up and
// power-down) are a fixed number of calls that move nothing.
#pragma once

#include <cmath>
#include <cstdint>

#include "machine_config.h"
#include "replay.h"
#include "stepper_port.h"
#include "travel_box.h"
#include "walk_progress.h"

// Calls of a plotter run besides its walk: the port's set-up (3), the
// drivers' power-up (10) and power-down (10).
inline constexpr std::int64_t calls_before_walk = 3 + 10;
inline constexpr std::int64_t calls_after_walk = 10;

// Where the path first left the allowed travel.
struct travel_exit {
  pathreplay::step_point at;            // the first position outside, steps
  std::int64_t x_pulses_until = 0;     // pulses and writes of the walk up to it,
                                        // the pulse that left included
  std::int64_t y_pulses_until = 0;
  std::int64_t writes_until = 0;
};

class preview_run {
 public:
  static constexpr bool prints_progress = false;

  // keep_path: keep every stretch of the path, for a picture. travel:
  // the allowed positions in steps, or none.
  preview_run(const machine_config& config, bool keep_path, const step_range* travel_x,
              const step_range* travel_y);

  void set_line(stepper_port::line line, int level) {
    if (line == stepper_port::X_DIR) {
      segment_ends();  // every segment writes X_DIR first
      progress_.segment();
    }
    replay_.write(line, level);
  }

  void step_pulse(stepper_port::line line) {
    replay_.write(line, 1);
    replay_.write(line, 0);
    progress_.pulse();
    const pathreplay::step_point at = replay_.path().end();
    const bool outside = line == stepper_port::X_STEP ? at.x < x_.low || at.x > x_.high
                                                      : at.y < y_.low || at.y > y_.high;
    if (outside && !left_) {
      note_exit();
    }
  }

  // The wait is not performed: its length follows from the pulses.
  void pace(double&, std::int32_t) {}

  // A segment the engine cannot step: the plotter would stop there.
  [[noreturn]] void stop_overlong_segment();

  // The walk's segments, when the curve knows them: the progress lines
  // give the share done.
  void expect_segments(double total) { progress_.expect_segments(total); }

  // After the walk: closes the last segment.
  void finish() {
    segment_ends();
    progress_.finish();
  }

  const pathreplay::port_replay& replay() const { return replay_; }
  std::int64_t segments() const { return segments_; }
  double path_length_mm() const { return length_mm_; }
  // Empty when the path never left the travel (or none was given).
  const travel_exit* left_travel() const { return left_ ? &exit_ : nullptr; }

 private:
  // Each segment is one straight move of the tool: its steps on both axes
  // as one line.
  void segment_ends() {
    const pathreplay::step_point at = replay_.path().end();
    const double dx = static_cast<double>(at.x - segment_start_.x) * mm_per_step_x_;
    const double dy = static_cast<double>(at.y - segment_start_.y) * mm_per_step_y_;
    length_mm_ = length_mm_ + std::sqrt(dx * dx + dy * dy);
    segment_start_ = at;
    ++segments_;
  }
  void note_exit();

  pathreplay::port_replay replay_;
  double mm_per_step_x_;
  double mm_per_step_y_;
  step_range x_;
  step_range y_;
  pathreplay::step_point segment_start_;
  std::int64_t segments_ = -1;  // the first X_DIR write opens the first segment
  double length_mm_ = 0.0;
  bool left_ = false;
  travel_exit exit_;
  walk_progress progress_;  // on standard error, while a long walk goes on
};
