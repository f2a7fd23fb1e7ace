// A run output for the G-code tests: every call in order as short text,
// and the tool's whole-step position replayed from the pulses and the
// direction levels, with every position the tool passes through.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <utility>

#include "pacing_delay.h"
#include "stepper_port.h"

struct recording_output {
  static constexpr bool shows_progress = false;

  // "S" a segment begins, "dx0"/"dy1" direction levels, "X"/"Y" pulses,
  // "p3" a wait of 3 units, "w0.5" a dwell; separated by spaces.
  std::string calls;
  int dir_x = 0;  // the calibration's levels for a move towards +
  int dir_y = 0;
  int level_x = 0;
  int level_y = 0;
  std::int64_t x = 0;
  std::int64_t y = 0;
  std::set<std::pair<std::int64_t, std::int64_t>> visited{{0, 0}};
  std::int64_t segments = 0;
  std::int64_t pulses = 0;
  double dwelt = 0.0;

  void add(const std::string& call) { calls += calls.empty() ? call : " " + call; }

  void segment_begins() {
    ++segments;
    add("S");
  }
  void set_line(stepper_port::line line, int level) {
    if (line == stepper_port::X_DIR) {
      level_x = level;
      add("dx" + std::to_string(level));
    } else if (line == stepper_port::Y_DIR) {
      level_y = level;
      add("dy" + std::to_string(level));
    } else {
      add("line" + std::to_string(line));
    }
  }
  void step_pulse(stepper_port::line line) {
    ++pulses;
    if (line == stepper_port::X_STEP) {
      x += level_x == dir_x ? 1 : -1;
      add("X");
    } else if (line == stepper_port::Y_STEP) {
      y += level_y == dir_y ? 1 : -1;
      add("Y");
    } else {
      add("pulse" + std::to_string(line));
    }
    visited.insert({x, y});
  }
  void pace(double& pacing_total, std::int32_t delay_units) {
    ::pace(pacing_total, delay_units);
    add("p" + std::to_string(delay_units));
  }
  void dwell(double seconds) {
    dwelt += seconds;
    add("w" + std::to_string(seconds));
  }
};
