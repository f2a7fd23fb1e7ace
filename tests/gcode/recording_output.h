// A run output (run_output.h) for the G-code tests: every call in order as
// short text,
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
  static constexpr bool on_the_table = false;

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
  bool high = false;  // a step line is high: its pulse has not ended

  void add(const std::string& call) { calls += calls.empty() ? call : " " + call; }

  void segment_begins() {
    ++segments;
    add("S");
  }
  // The port's writes: direction levels, and a pulse as its step line's
  // rise (the fall that follows is checked, not shown).
  void bit_out(stepper_port::line line, int level) {
    using namespace stepper_port;
    if (line == X_DIR || line == Y_DIR) {
      (line == X_DIR ? level_x : level_y) = level;
      add((line == X_DIR ? "dx" : "dy") + std::to_string(level));
    } else if ((line == X_STEP || line == Y_STEP) && level == 1 && !high) {
      high = true;
      ++pulses;
      (line == X_STEP ? x : y) += (line == X_STEP ? level_x == dir_x : level_y == dir_y) ? 1 : -1;
      add(line == X_STEP ? "X" : "Y");
      visited.insert({x, y});
    } else if ((line == X_STEP || line == Y_STEP) && level == 0 && high) {
      high = false;
    } else {
      add("line" + std::to_string(line) + "=" + std::to_string(level));
    }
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
