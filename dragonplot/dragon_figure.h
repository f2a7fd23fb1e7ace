// The dragon curve as a figure of the table (figure.h): its dialogue,
// set-up, walk and closing line.
#pragma once

#include <cstdint>

#include "dragon_path.h"
#include "figure.h"
#include "motion_state.h"

struct dragon_figure {
  using path = dragon_path;

  static void prepare(path&, figure_arguments) {}  // the command line is not read
  static std::int32_t dialogue(path& dragon) { return dragon_dialogue(dragon.params); }
  static void setup(path& dragon, const motion_state&) { dragon_curve_setup(dragon); }
  template <run_output Output>
  static void walk(Output& out, path& dragon, motion_state& motion) {
    dragon_walk_through(out, dragon.state, motion);
  }
  static void closing(const path& dragon, const motion_state&) { dragon_closing(dragon); }
};
