// spiralplot: plots an elliptical spiral on the stepper table. The
// command line is not read.
#include "plotter_main.h"
#include "spiral_figure.h"

int main(int argc, char** argv) { return plotter_main<spiral_figure>(argc, argv); }
