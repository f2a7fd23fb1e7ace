// Records that break a contract, one for each case that
// broken_contracts.cmake names: each must fail to compile, with the
// compiler naming the concept that is not met.
#include "run_plotter.h"

namespace {

struct full_output {
  static constexpr bool on_the_table = false;
  void declare_revision(float) {}
  void error_handling(int, int) {}
  void configure_port(int, int, int) {}
  void bit_out(stepper_port::line, int) {}
  void walk_begins(const machine_config&) {}
  void walk_ends() {}
  void segment_begins() {}
  void pace(double&, std::int32_t) {}
#if !defined(OUTPUT_WITHOUT_DWELL)
  void dwell(double) {}
#endif
#if !defined(OUTPUT_WITHOUT_STOP)
  [[noreturn]] void stop_overlong_segment();
#endif
};

struct still_figure {
  struct path {};
  static void prepare(path&, figure_arguments) {}
  static std::int32_t dialogue(path&) { return 0; }
  static void setup(path&, const motion_state&) {}
#if defined(WALK_ASKS_FOR_TRAINS)
  template <takes_pulse_trains Output>
#else
  template <run_output Output>
#endif
  static void walk(Output&, path&, motion_state&) {}
#if !defined(FIGURE_WITHOUT_CLOSING)
  static void closing(const path&, const motion_state&) {}
#endif
};

}  // namespace

void run_it(full_output& out, still_figure::path& path) {
  run_plotter<still_figure>(out, path, {});
}
