// The spiral as a figure of the table (figure.h): its dialogue, set-up,
// walk and closing line.
#pragma once

#include <cstdint>

#include "figure.h"
#include "motion_state.h"
#include "spiral_path.h"

struct spiral_figure {
  using path = spiral_path;

  static void prepare(path&, figure_arguments) {}  // the command line is not read
  static std::int32_t dialogue(path& spiral) { return spiral_dialogue(spiral.params); }
  static void setup(path& spiral, const motion_state&) { spiral_curve_setup(spiral); }
  template <run_output Output>
  static void walk(Output& out, path& spiral, motion_state& motion) {
    spiral_walk_through(out, spiral.params, spiral.state, motion);
  }
  static void closing(const path& spiral, const motion_state& motion) {
    spiral_closing(spiral, motion);
  }
};
