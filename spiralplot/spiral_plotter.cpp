// The spiral as the curve of a plotter run: its walk writes the board.
#include "board_run.h"
#include "spiral_path.h"

void spiral_walk(spiral_path& spiral, motion_state& motion) {
  board_run run;
  spiral_walk_through(run, spiral.params, spiral.state, motion);
}

curve_plotter spiral_plotter(spiral_path& spiral) {
  return {
      [&spiral] { return spiral_dialogue(spiral.params); },
      [&spiral](const motion_state& motion) { spiral_curve_setup(spiral, motion); },
      [&spiral](motion_state& motion) { spiral_walk(spiral, motion); },
      [&spiral](const motion_state& motion) { spiral_closing(spiral, motion); },
  };
}
