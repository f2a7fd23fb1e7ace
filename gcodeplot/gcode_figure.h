// A G-code program as a figure of the table (figure.h): the file read and
// checked before the port is touched, its summary and the delay, the step
// range, the walk with exact stepping, the closing line.
#pragma once

#include <cstdint>

#include "figure.h"
#include "gcode_path.h"
#include "gcode_table_output.h"
#include "machine_config.h"
#include "motion_state.h"
#include "plan_timing.h"
#include "system_wait.h"

struct gcode_figure {
  using path = gcode_path;

  static void prepare(path& gcode, figure_arguments arguments) {
    gcode_arguments(gcode, arguments);
  }
  static void calibration_read(path& gcode, const machine_config& config) {
    gcode_calibration_read(gcode, config);
  }
  static std::int32_t dialogue(path& gcode) { return gcode_dialogue(gcode); }
  static void setup(path& gcode, const motion_state& motion) { gcode_setup(gcode, motion); }
  template <walk_output Output>
  static void walk(Output& out, path& gcode, motion_state& motion) {
    if constexpr (Output::on_the_table) {
      gcode_table_output<Output> table{out};
      const std::int64_t begun_ns = monotonic_now_ns();
      plan_timing timing;
      if (gcode.plan) {
        timing = start_timing(*gcode.plan, begun_ns);
        table.timing = &timing;
      }
      gcode_walk_through(table, gcode.program, gcode.walk, motion);
      gcode.walk_seconds = static_cast<double>(monotonic_now_ns() - begun_ns) * 1e-9;
    } else {
      if constexpr (requires { out.plan_known(*gcode.plan); }) {
        if (gcode.plan) {
          out.plan_known(*gcode.plan);  // a preview reports it
        }
      }
      gcode_walk_through(out, gcode.program, gcode.walk, motion);
    }
  }
  static void closing(const path& gcode, const motion_state& motion) {
    gcode_closing(gcode, motion);
  }
  static void print_totals(const path& gcode, const motion_state& motion) {
    print_gcode_totals(gcode, motion);
  }
};
