// The table replayed from the levels of its port: a rising edge of an
// axis's step line while its on line is high moves that axis one step,
// towards + when its direction line holds the axis's `dir` level, towards -
// otherwise. A rising edge while the on line is low is a pulse that moves
// nothing. Line 7 drives the tool lift: while it is high the tool is down
// and the moves draw; while it is low they travel with the tool up. A port
// that never raises line 7 belongs to a table without a lift, where every
// move draws. No I/O here: the readers feed the writes in, the picture and the
// summary read the result out.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "port_wiring.h"

namespace pathreplay {

enum class axis : unsigned char { x = 0, y = 1 };

// A fault of the input, at a line of it (0: the input as a whole).
class input_error : public std::runtime_error {
 public:
  input_error(std::int64_t line, const std::string& message)
      : std::runtime_error(message), line_(line) {}
  std::int64_t line() const { return line_; }

 private:
  std::int64_t line_;
};

// The longest line of a call log, or word of a value change dump, that the
// readers take. A call's line has fewer than 40 characters; anything
// longer is refused before more of it is held in memory.
inline constexpr std::size_t longest_input_text = 4096;

// Where an input stops before its proper end: the line, and what is
// missing. The readers replay it as far as it goes.
struct early_end {
  std::int64_t line = 0;  // 0: the input ends as it should
  std::string what;
};

// Input text as an error message shows it: at most 60 characters, control
// characters as '?'.
std::string shown_line(std::string_view text);

// The line whose high level lowers the tool onto the paper.
inline constexpr int tool_down_line = stepper_port::TOOL_DOWN;

// Consecutive steps of one axis in one direction, with the tool at one
// height: steps > 0 towards +, steps < 0 towards -.
struct stretch {
  std::int32_t steps = 0;
  axis along = axis::x;
  bool tool_down = false;  // made while the lift held the tool down
  bool operator==(const stretch&) const = default;
};

struct step_point {
  std::int64_t x = 0;
  std::int64_t y = 0;
  bool operator==(const step_point&) const = default;
};

// The tool's path in motor steps from (0, 0), its steps merged into
// stretches: their count grows with the path's turns, not with its length.
// The stretches are kept only when asked for; they are counted either way.
class step_path {
 public:
  explicit step_path(bool keep_stretches = true) : keep_(keep_stretches) {}

  // The tool's height for the steps that follow. Lowering it once shows
  // that the table has a lift.
  void set_tool_down(bool down) {
    tool_down_ = down;
    lift_seen_ = lift_seen_ || down;
  }
  bool tool_down() const { return tool_down_; }
  // Whether the tool was ever lowered: without a lift every step draws.
  bool lift_seen() const { return lift_seen_; }

  // One step of axis a, towards + for sign 1 and towards - for sign -1.
  void step(axis a, int sign) {
    if (count_ > 0 && continues_last(a, sign) &&
        last_.steps != std::numeric_limits<std::int32_t>::max() &&
        last_.steps != -std::numeric_limits<std::int32_t>::max()) {
      last_.steps += sign;
      if (keep_) {
        stretches_.back().steps += sign;
      }
    } else {
      last_ = {sign, a, tool_down_};
      ++count_;
      if (keep_) {
        stretches_.push_back(last_);
      }
    }
    move(a, sign);
  }

  // count steps of axis a, all one way: the same path as count calls of
  // step, in one.
  void steps(axis a, int sign, std::int64_t count) {
    constexpr std::int64_t longest = std::numeric_limits<std::int32_t>::max();
    while (count > 0) {
      const std::int64_t room =
          count_ > 0 && continues_last(a, sign)
              ? longest - (last_.steps < 0 ? -std::int64_t{last_.steps} : last_.steps)
              : 0;
      if (room == 0) {
        step(a, sign);
        --count;
        continue;
      }
      const std::int64_t taken = count < room ? count : room;
      last_.steps += static_cast<std::int32_t>(sign * taken);
      if (keep_) {
        stretches_.back().steps = last_.steps;
      }
      move(a, sign * taken);
      count -= taken;
    }
  }

  // Every stretch, in order; empty unless they are kept.
  const std::vector<stretch>& stretches() const { return stretches_; }
  std::int64_t stretch_count() const { return count_; }
  step_point end() const { return position_; }
  step_point low() const { return low_; }    // the least x and y reached
  step_point high() const { return high_; }  // the largest

 private:
  // Whether a step of axis a towards sign continues the last stretch.
  bool continues_last(axis a, int sign) const {
    return last_.along == a && (last_.steps > 0) == (sign > 0) && last_.tool_down == tool_down_;
  }

  void move(axis a, std::int64_t sign) {
    if (a == axis::x) {
      position_.x += sign;
      low_.x = position_.x < low_.x ? position_.x : low_.x;
      high_.x = position_.x > high_.x ? position_.x : high_.x;
    } else {
      position_.y += sign;
      low_.y = position_.y < low_.y ? position_.y : low_.y;
      high_.y = position_.y > high_.y ? position_.y : high_.y;
    }
  }

  bool keep_;
  bool tool_down_ = false;
  bool lift_seen_ = false;
  stretch last_;
  std::int64_t count_ = 0;
  std::vector<stretch> stretches_;
  step_point position_;
  step_point low_;
  step_point high_;
};

// The pulses of one axis.
struct axis_pulses {
  std::int64_t plus = 0;   // each moved the axis one step towards +
  std::int64_t minus = 0;  // each moved it one step towards -
  std::int64_t off = 0;    // made while the axis was switched off
  bool operator==(const axis_pulses&) const = default;
};

// The eight levels of the port as a bit set, bit i for line i.
using port_levels = unsigned;

// The length of the tool's moves in millimetres, apart by the lift's
// level. Each straight move counts as the line between its ends.
struct move_lengths {
  double tool_down_mm = 0.0;  // line 7 high
  double tool_up_mm = 0.0;    // line 7 low
};

class port_replay {
 public:
  // dir_x and dir_y: the direction-line level that moves each axis
  // towards +, as the calibration gives it. keep_path: keep every stretch
  // of the path, for a picture.
  port_replay(int dir_x, int dir_y, bool keep_path = true)
      : dir_{dir_x, dir_y}, path_(keep_path) {}

  // The levels before the first write; they make no edge.
  void start_levels(port_levels levels) {
    levels_ = levels;
    path_.set_tool_down(((levels >> static_cast<unsigned>(tool_down_line)) & 1U) != 0);
  }

  // Millimetres per step of each axis, for lengths(); without them every
  // length is 0.
  void measure_lengths(double mm_per_step_x, double mm_per_step_y) {
    mm_per_step_[0] = mm_per_step_x;
    mm_per_step_[1] = mm_per_step_y;
  }

  // One write that set line (0 to 7) to level (0 or 1).
  void write(int line, int level) {
    ++writes_;
    const port_levels bit = 1U << static_cast<unsigned>(line);
    const bool was_high = (levels_ & bit) != 0;
    if ((bit & between_moves) != 0) {
      line_between_moves(line, was_high, level != 0);
    }
    if (level == 0) {
      levels_ &= ~bit;
      return;
    }
    levels_ |= bit;
    if (was_high) {
      return;
    }
    if (line == stepper_port::X_STEP) {
      pulse(axis::x, stepper_port::X_DIR, stepper_port::X_ON);
    } else if (line == stepper_port::Y_STEP) {
      pulse(axis::y, stepper_port::Y_DIR, stepper_port::Y_ON);
    }
  }

  // count pulses of a step line, each a write high and a write low: the
  // same as those 2 x count writes, in one.
  void pulses_of(int step_line, std::int64_t count) {
    const port_levels bit = 1U << static_cast<unsigned>(step_line);
    if (count > 0 && (levels_ & bit) != 0) {  // the first rise is no edge
      write(step_line, 1);
      write(step_line, 0);
      --count;
    }
    if (count <= 0) {
      return;
    }
    writes_ += 2 * count;
    const axis a = step_line == stepper_port::X_STEP ? axis::x : axis::y;
    axis_pulses& counts = pulses_[static_cast<unsigned>(a)];
    const int dir_line = a == axis::x ? stepper_port::X_DIR : stepper_port::Y_DIR;
    const int on_line = a == axis::x ? stepper_port::X_ON : stepper_port::Y_ON;
    if (((levels_ >> static_cast<unsigned>(on_line)) & 1U) == 0) {
      counts.off += count;
    } else if (towards_plus(a, dir_line)) {
      counts.plus += count;
      path_.steps(a, 1, count);
    } else {
      counts.minus += count;
      path_.steps(a, -1, count);
    }
  }

  port_levels levels() const { return levels_; }
  std::int64_t writes() const { return writes_; }
  const axis_pulses& pulses(axis a) const {
    return pulses_[static_cast<unsigned>(a)];
  }
  const step_path& path() const { return path_; }

  // The moves so far, the one under way included.
  move_lengths lengths() const {
    move_lengths all = lengths_;
    add_move(all, move_start_, path_.end());
    return all;
  }

 private:
  // The programs write both direction lines before every straight move,
  // and the lift changes only between moves: either ends a move.
  static constexpr port_levels between_moves =
      (1U << stepper_port::X_DIR) | (1U << stepper_port::Y_DIR) | (1U << tool_down_line);

  void line_between_moves(int line, bool was_high, bool high) {
    if (line != tool_down_line || was_high != high) {
      end_move();
    }
    if (line == tool_down_line) {
      path_.set_tool_down(high);
    }
  }

  void end_move() {
    add_move(lengths_, move_start_, path_.end());
    move_start_ = path_.end();
  }

  // The straight line from `from` to `to`, at the tool's present height.
  void add_move(move_lengths& lengths, step_point from, step_point to) const {
    const double dx = static_cast<double>(to.x - from.x) * mm_per_step_[0];
    const double dy = static_cast<double>(to.y - from.y) * mm_per_step_[1];
    double length = std::sqrt(dx * dx + dy * dy);
    if (std::isinf(length)) {
      length = std::hypot(dx, dy);  // squares beyond the doubles, the length not
    }
    double& sum = path_.tool_down() ? lengths.tool_down_mm : lengths.tool_up_mm;
    sum = sum + length;
  }

  void pulse(axis a, int dir_line, int on_line) {
    axis_pulses& counts = pulses_[static_cast<unsigned>(a)];
    if (((levels_ >> static_cast<unsigned>(on_line)) & 1U) == 0) {
      ++counts.off;
    } else if (towards_plus(a, dir_line)) {
      ++counts.plus;
      path_.step(a, 1);
    } else {
      ++counts.minus;
      path_.step(a, -1);
    }
  }

  // Whether the axis's direction line now moves it towards +.
  bool towards_plus(axis a, int dir_line) const {
    const bool dir_high = ((levels_ >> static_cast<unsigned>(dir_line)) & 1U) != 0;
    return (dir_high ? 1 : 0) == dir_[static_cast<unsigned>(a)];
  }

  int dir_[2];
  double mm_per_step_[2] = {0.0, 0.0};
  port_levels levels_ = 0;
  std::int64_t writes_ = 0;
  axis_pulses pulses_[2];
  step_path path_;
  step_point move_start_;
  move_lengths lengths_;
};

}  // namespace pathreplay
