// A small plotter for testing the run sequence: it asks for the delay only
// and walks three fixed segments, in motor steps.
#include <cstdio>

#include "console_input.h"
#include "run_plotter.h"

int main() {
  return run_plotter({
      [] {
        const std::int32_t delay = ask_int32("Input stepper motor delay (int 400): ");
        std::printf("\nTest path, delay %d\n", delay);
        return delay;
      },
      [](const motion_state&) {},
      [](motion_state& motion) {
        step_segment(motion, 10, 0);   // 8 X pulses
        step_segment(motion, 10, -5);  // 3 Y pulses
        step_segment(motion, 0, 0);
        std::fputs("walked\n", stdout);
      },
      [](const motion_state&) { std::fputs("closing\n", stdout); },
  });
}
