// dragonplot: plots a dragon curve on the stepper table. The command line
// is not read.
#include "dragon_path.h"
#include "run_plotter.h"
#include "system_files.h"

int main() {
  keep_standard_streams_open();
  dragon_path dragon;
  return run_plotter(dragon_plotter(dragon));
}
