// gcodeplot: moves the tool along a G-code program on the stepper table.
// See --help.
#include "gcode_figure.h"
#include "plotter_main.h"

int main(int argc, char** argv) { return plotter_main<gcode_figure>(argc, argv); }
