// A plotter program's whole main: the figure's run on the board. The exit
// status is 0 on every way out, early ends included (run_exit.h).
#pragma once

#include <cstdio>

#include "board_output.h"
#include "run_plotter.h"

template <typename Figure>
int plotter_main(int argc, const char* const* argv) {
  typename Figure::path path;
  board_output board;
  run_plotter<Figure>(board, path, figure_arguments(argv + 1, argv + argc));
  std::fflush(stdout);
  return 0;
}
