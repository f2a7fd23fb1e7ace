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
// A G-code run plans once the calibration is read, prints its own totals
// and powers up itself: a misspelt hook would fall back to the plotters'.
static_assert(reads_the_calibration<gcode_figure>);
static_assert(prints_its_own_totals<gcode_figure>);
static_assert(powers_up_itself<gcode_figure, board_output>);
