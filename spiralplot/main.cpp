// spiralplot: plots an elliptical spiral on the stepper table. The
// command line is not read.
#include "run_plotter.h"
#include "spiral_path.h"
#include "system_files.h"

int main() {
  keep_standard_streams_open();
  spiral_path spiral;
  return run_plotter(spiral_plotter(spiral));
}
