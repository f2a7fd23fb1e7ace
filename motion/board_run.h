// The output of a plotter's run: every line write goes to the board, every
// wait is performed, the walks print their progress lines.
#pragma once

#include <cstdint>

#include "pacing_delay.h"
#include "stepper_port.h"

struct board_run {
  static constexpr bool prints_progress = true;

  void set_line(stepper_port::line line, int level) { stepper_port::set_line(line, level); }
  void step_pulse(stepper_port::line line) { stepper_port::step_pulse(line); }
  void pace(double& pacing_total, std::int32_t delay_units) { ::pace(pacing_total, delay_units); }

  // A segment too long for the engine, or of no defined length: the drivers
  // are switched off, since the direction lines are no longer at rest, and
  // the run ends with a message.
  [[noreturn]] void stop_overlong_segment();
};
