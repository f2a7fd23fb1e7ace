// A small plotter for testing the run sequence: it asks for the delay only
// and walks three fixed segments, in motor steps.
#include <cstdio>

#include "console_input.h"
#include "plotter_main.h"
#include "step_engine.h"

namespace {

struct test_figure {
  struct path {};

  static void prepare(path&, figure_arguments) {}
  static std::int32_t dialogue(path&) {
    const std::int32_t delay = ask_int32("Input stepper motor delay (int 400): ");
    std::printf("\nTest path, delay %d\n", delay);
    return delay;
  }
  static void setup(path&, const motion_state&) {}
  template <typename Output>
  static void walk(Output& out, path&, motion_state& motion) {
    step_segment_through(out, motion, 10, 0);   // 8 X pulses
    step_segment_through(out, motion, 10, -5);  // 3 Y pulses
    step_segment_through(out, motion, 0, 0);
    std::fputs("walked\n", stdout);
  }
  static void closing(const path&, const motion_state&) { std::fputs("closing\n", stdout); }
};

}  // namespace

int main(int argc, char** argv) { return plotter_main<test_figure>(argc, argv); }
