// The dragon curve as the curve of a plotter run: its walk writes the
// board.
#include "board_run.h"
#include "dragon_path.h"

void dragon_walk(dragon_path& dragon, motion_state& motion) {
  board_run run;
  dragon_walk_through(run, dragon.state, motion);
}

curve_plotter dragon_plotter(dragon_path& dragon) {
  return {
      [&dragon] { return dragon_dialogue(dragon.params); },
      [&dragon](const motion_state& motion) { dragon_curve_setup(dragon, motion); },
      [&dragon](motion_state& motion) { dragon_walk(dragon, motion); },
      [&dragon](const motion_state&) { dragon_closing(dragon); },
  };
}
