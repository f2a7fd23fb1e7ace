// The life of a plotter process, shared by every plotter program: drivers
// on, calibration read, the curve's dialogue, confirmation, set-up, the walk
// between the start and stop stamps, drivers off, pacing total.
#pragma once

#include <cstdint>
#include <functional>

#include "motion_state.h"

// The four steps a plotter program plugs into run_plotter.
struct curve_plotter {
  // Title, prompts, answers and echo block; gives back the entered delay.
  std::function<std::int32_t()> curve_dialogue;
  // After the confirmation and motion_setup: the curve's own quantities.
  std::function<void(const motion_state&)> curve_setup;
  // Every target point to step_segment, with the progress lines.
  std::function<void(motion_state&)> curve_walk;
  // The closing progress line.
  std::function<void(const motion_state&)> curve_closing;
};

// Asks "Start milling or plotting (Y/n return)? "; true when the answer
// word begins with an upper-case Y.
bool confirm_start();

// Runs one plotter process and gives its exit status, always 0. Early
// exits end the process on the spot with status 0.
int run_plotter(const curve_plotter& curve);
