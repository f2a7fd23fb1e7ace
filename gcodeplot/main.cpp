// gcodeplot: moves the tool along a G-code program on the stepper table.
// See --help.
#include "gcode_figure.h"
#include "plotter_main.h"
#include "system_interrupts.h"

// Ctrl-C stops the run in order, with a record to go on from.
int main(int argc, char** argv) {
  catch_interrupts();
  return plotter_main<gcode_figure>(argc, argv);
}

// The walk on the table follows every iteration and pulse, and may stop.
static_assert(follows_iterations<gcode_table_output<board_output>>);
static_assert(stops_between_moves<gcode_table_output<board_output>>);
static_assert(learns_segments<gcode_table_output<board_output>>);
