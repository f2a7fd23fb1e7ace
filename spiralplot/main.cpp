// spiralplot: plots an elliptical spiral on the stepper table. The
// command line is not read.
#include "run_plotter.h"
#include "spiral_path.h"

int main() {
  spiral_path spiral;
  return run_plotter(spiral_plotter(spiral));
}
