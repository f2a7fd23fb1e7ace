// A plotter program's whole main: the figure's run on the board. A
// completed run ends with status 0; an early end with the status the
// program chose (run_exit.h): 0 for the spiral and the dragon, whose
// every way out has status 0, 1 for a refused G-code run.
#pragma once

#include <cstdio>

#include "board_output.h"
#include "run_plotter.h"
#include "system_files.h"

template <typename Figure>
int plotter_main(int argc, const char* const* argv) {
  keep_standard_streams_open();  // no file the run opens stands in for the console
  typename Figure::path path;
  board_output board;
  run_plotter<Figure>(board, path, figure_arguments(argv + 1, argv + argc));
  std::fflush(stdout);
  return 0;
}
