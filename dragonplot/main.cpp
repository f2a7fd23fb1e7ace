// dragonplot: plots a dragon curve on the stepper table. The command line
// is not read.
#include "dragon_figure.h"
#include "plotter_main.h"

int main(int argc, char** argv) { return plotter_main<dragon_figure>(argc, argv); }
