// The output of a preview run (run_output.h): the run sequence, the port's
// operations, the figure's walk and the stepping rule are the plotter's
// own; every library call they make is counted here instead of reaching a
// board, the walk's line writes are replayed as the table would move, and
// every wait is counted instead of performed. The pulses, the path and its
// extent are therefore those that pathreplay finds in the log of the same
// run on a board, and the calls are those the run really makes.
#pragma once

#include <cmath>
#include <cstdint>
#include <optional>

#include "machine_config.h"
#include "plan_records.h"
#include "port_wiring.h"
#include "replay.h"
#include "run_output.h"
#include "travel_box.h"
#include "walk_progress.h"

// Where the path first left the allowed travel.
struct travel_exit {
  pathreplay::step_point at;         // the first position outside, steps
  std::int64_t x_pulses_until = 0;  // pulses up to it, the pulse that left
  std::int64_t y_pulses_until = 0;  // included
  std::int64_t calls_until = 0;     // board calls of the run up to it
  double dwell_seconds_until = 0.0;  // the figure's pauses and the lift's
                                     // waits up to it
};

class preview_run {
 public:
  static constexpr bool on_the_table = false;

  // keep_path: keep every stretch of the path, for a picture. travel: the
  // allowed box in millimetres from the start, or none.
  preview_run(bool keep_path, const std::optional<travel_box>& travel)
      : keep_path_(keep_path), travel_(travel) {}

  void declare_revision(float) { ++calls_; }
  void error_handling(int, int) { ++calls_; }
  void configure_port(int, int, int) { ++calls_; }

  void bit_out(stepper_port::line line, int level) {
    ++calls_;
    const pathreplay::port_levels levels = walking_ ? replay_->levels() : levels_;
    tool_just_moved_ = line == pathreplay::tool_down_line &&
                       ((levels >> static_cast<unsigned>(line)) & 1U) != (level != 0 ? 1U : 0U);
    if (!walking_) {
      const unsigned bit = 1U << static_cast<unsigned>(line);
      levels_ = level != 0 ? levels_ | bit : levels_ & ~bit;
      return;
    }
    replay_->write(line, level);
    if (level == 0 && (line == stepper_port::X_STEP || line == stepper_port::Y_STEP)) {
      progress_.pulse();
      if (!left_) {
        check_travel(line);
      }
    }
  }

  // The walk is replayed from the levels the run has written so far.
  void walk_begins(const machine_config& config);
  // The walk is over: closes the last segment; later calls are counted
  // only.
  void walk_ends();

  void segment_begins() {
    if (segments_ > 0) {
      segment_ends();
    }
    ++segments_;
    progress_.segment();
  }

  // The waits are not performed: their length follows from the pulses.
  void pace(double&, std::int32_t) {}
  // The pulses of a segment along one axis, replayed in one step: the
  // preview costs per segment there, not per pulse.
  void pulse_train(stepper_port::line line, std::int64_t count, double&, std::int32_t);
  // A wait right after the lift's line changed is the lift settling; any
  // other is a pause the program asks for. Both count in full.
  void dwell(double seconds) {
    if (tool_just_moved_) {
      settle_seconds_ = settle_seconds_ + seconds;
      ++settle_waits_;
    } else {
      dwell_seconds_ = dwell_seconds_ + seconds;
    }
    tool_just_moved_ = false;
  }

  // The plan of a run paced by one (a G-code program with both
  // accelerations set), before its walk.
  void plan_known(const motion_plan& plan) { plan_ = plan; }
  const motion_plan* plan() const { return plan_ ? &*plan_ : nullptr; }

  // A segment the engine cannot step: the plotter would stop there.
  [[noreturn]] void stop_overlong_segment();

  const pathreplay::port_replay& replay() const { return *replay_; }
  std::int64_t calls() const { return calls_; }
  std::int64_t walk_calls() const { return replay_->writes(); }
  std::int64_t segments() const { return segments_; }
  double path_length_mm() const { return length_mm_; }
  double dwell_seconds() const { return dwell_seconds_; }  // the program's pauses
  double settle_seconds() const { return settle_seconds_; }  // the lift's waits
  std::int64_t settle_waits() const { return settle_waits_; }
  // Every wait of the run that is no pulse's.
  double wait_seconds() const { return dwell_seconds_ + settle_seconds_; }
  // Empty when the path never left the travel (or none was given).
  const travel_exit* left_travel() const { return left_ ? &exit_ : nullptr; }
  // The allowed positions of each axis, in steps.
  const step_range& travel_x() const { return x_; }
  const step_range& travel_y() const { return y_; }

 private:
  // Each segment is one straight move of the tool: its steps on both axes
  // as one line.
  void segment_ends() {
    const pathreplay::step_point at = replay_->path().end();
    const double dx = static_cast<double>(at.x - segment_start_.x) * mm_per_step_x_;
    const double dy = static_cast<double>(at.y - segment_start_.y) * mm_per_step_y_;
    double length = std::sqrt(dx * dx + dy * dy);
    if (std::isinf(length)) {
      length = std::hypot(dx, dy);  // squares beyond the doubles, the length not
    }
    length_mm_ = length_mm_ + length;
    segment_start_ = at;
  }

  void check_travel(stepper_port::line line) {
    const pathreplay::step_point at = replay_->path().end();
    const bool outside = line == stepper_port::X_STEP ? at.x < x_.low || at.x > x_.high
                                                      : at.y < y_.low || at.y > y_.high;
    if (outside) {
      note_exit();
    }
  }
  void note_exit();

  bool keep_path_;
  std::optional<travel_box> travel_;
  std::int64_t calls_ = 0;
  pathreplay::port_levels levels_ = 0;  // before the walk
  bool walking_ = false;
  std::optional<pathreplay::port_replay> replay_;
  double mm_per_step_x_ = 0.0;
  double mm_per_step_y_ = 0.0;
  step_range x_;
  step_range y_;
  pathreplay::step_point segment_start_;
  std::int64_t segments_ = 0;
  double length_mm_ = 0.0;
  double dwell_seconds_ = 0.0;
  double settle_seconds_ = 0.0;
  std::int64_t settle_waits_ = 0;
  bool tool_just_moved_ = false;  // the last call changed the lift's line
  bool left_ = false;
  travel_exit exit_;
  walk_progress progress_;  // on standard error, while a long walk goes on
  std::optional<motion_plan> plan_;
};

// A segment along one axis reaches the preview as one train (step_pulses.h).
static_assert(takes_pulse_trains<preview_run>);
