// A G-code program as a figure of the table (figure.h): the file read and
// checked before the port is touched, its summary and the delay (or the
// plan), the step range, the walk with exact stepping, the closing line. On
// the table the walk keeps its place for a resumption, keeps time to the
// plan when there is one, and ends at the operator's stop.
#pragma once

#include <cstdint>

#include "feed_hold.h"
#include "figure.h"
#include "gcode_path.h"
#include "gcode_resume.h"
#include "gcode_table_output.h"
#include "machine_config.h"
#include "motion_state.h"
#include "plan_timing.h"
#include "stepper_port.h"
#include "system_wait.h"

// Whether the walk takes up a stopped planned run within its program: it
// then makes the rest of the plan, from rest where the tool stands.
inline bool resumes_within_the_plan(const gcode_path& gcode) {
  return gcode.resumption.resuming && gcode.walk.next < gcode.plan->moves.size();
}

// The rest of the plan from the recorded point, for a resumption.
inline motion_plan rest_of_the_plan(const gcode_path& gcode) {
  const std::size_t move = gcode.walk.next;
  return rest_of_plan(*gcode.plan, move,
                      gcode.resumption.share_of_move * gcode.plan->moves[move].length_mm);
}

struct gcode_figure {
  using path = gcode_path;

  static void prepare(path& gcode, figure_arguments arguments) {
    gcode_arguments(gcode, arguments);
  }
  // A resumption keeps the drivers on: no line goes low but the step lines
  // (one may be high after a kill within a pulse; a falling edge makes no
  // step), and the tool goes up where the table has a lift.
  template <walk_output Output>
  static void power_up(Output& out, path& gcode) {
    using namespace stepper_port;
    if (!gcode.resumption.resuming) {
      port_power_up(out);
      return;
    }
    set_line(out, X_STEP, 0);
    set_line(out, Y_STEP, 0);
    set_line(out, X_ON, 1);
    set_line(out, Y_ON, 1);
    if (gcode.settings.lift) {
      set_line(out, TOOL_DOWN, 0);
    }
  }
  static void calibration_read(path& gcode, const machine_config& config) {
    gcode_calibration_read(gcode, config);
  }
  static std::int32_t dialogue(path& gcode) { return gcode_dialogue(gcode); }
  static void setup(path& gcode, const motion_state& motion) { gcode_setup(gcode, motion); }
  template <walk_output Output>
  static void walk(Output& out, path& gcode, motion_state& motion) {
    if (gcode.resumption.resuming) {
      motion.pos_x = static_cast<double>(gcode.resumption.tool.x);
      motion.pos_y = static_cast<double>(gcode.resumption.tool.y);
    }
    if constexpr (Output::on_the_table) {
      keep_run_record(gcode);
      gcode_table_output<Output> table{out, &gcode.resumption.slots,
                                       slot_point{gcode.resumption.from, false, false}};
      const std::int64_t begun_ns = monotonic_now_ns();
      plan_timing timing;
      if (gcode.plan) {
        gcode.planned_seconds = resumes_within_the_plan(gcode) ? rest_of_the_plan(gcode).duration_s
                                                               : gcode.plan->duration_s;
        timing = start_timing(*gcode.plan, begun_ns);
        table.timing = &timing;
        // Taken up again, the tool starts from rest where it stands.
        table.resume_pending = gcode.resumption.resuming;
      }
      gcode_walk_through(table, gcode.program, gcode.walk, motion);
      gcode.walk_seconds = static_cast<double>(monotonic_now_ns() - begun_ns) * 1e-9;
      if (gcode.walk.stopped) {
        set_tool(table, gcode.walk, false);
        end_at_stop(gcode, motion);
      }
      drop_run_record(gcode);
    } else {
      if constexpr (requires { out.plan_known(*gcode.plan); }) {
        if (gcode.plan) {
          // A preview reports it.
          out.plan_known(resumes_within_the_plan(gcode) ? rest_of_the_plan(gcode) : *gcode.plan);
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
