// gcodeplot paced by its plan, as a whole process: the same pulses as the
// run paced by a delay, at the plan's times in the board's signal trace;
// the summary and totals of a planned run; bad limits and feeds refused
// before the port is touched.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "gcode_path.h"
#include "gcode_plan.h"
#include "gcode_reader.h"
#include "move_timing.h"
#include "port_wiring.h"
#include "whole_process.h"

namespace {

// 200 steps per millimetre on both axes.
const std::string config = "200 1.0 0\n200 1.0 1\n";

// Travel, a stroke, an arc, a dwell, a stroke at another feed, travel home.
const std::string drawing =
    "G0 X2\nG1 X10 F1200\nG3 X10 Y10 I0 J5\nG4 P0.1\nG1 X0 Y10 F3000\nG0 X0 Y0\n";

const std::vector<std::string> quick_lift = {"--lift", "--lift-down-settle", "0.05",
                                             "--lift-up-settle", "0.03"};
const std::vector<std::string> limits = {"--acceleration-x", "500", "--acceleration-y", "400"};

// The plan's time of every pulse of a walk, written down from the plan's
// rule apart from the run's timing: iteration i of n of chord k of K of
// move m is at ((k - 1) + (i + 1) / n) / K of the move's length.
struct planned_pulse_times {
  static constexpr bool on_the_table = false;
  const motion_plan& plan;
  std::vector<double> pulse_s;
  std::size_t move = 0;
  std::int64_t chord = 1;
  std::int64_t chords = 1;
  double due_s = 0.0;

  void bit_out(stepper_port::line, int) {}
  void segment_begins() {}
  void pace(double&, std::int32_t) {}
  void dwell(double) {}
  void segment_place(std::size_t m, std::int64_t k, std::int64_t of) {
    move = m;
    chord = k;
    chords = of;
  }
  bool iteration_begins(std::int64_t i, std::int64_t n) {
    const planned_move& p = plan.moves[move];
    const double along = (static_cast<double>(chord - 1) + static_cast<double>(i + 1) / n) / chords;
    due_s = p.start_s + time_at(p, along * p.length_mm);
    return true;
  }
  void pulse_begins(stepper_port::line) { pulse_s.push_back(due_s); }
  void pulse_ends(stepper_port::line) {}
};

std::vector<double> plan_pulse_times(const std::string& text, const table_settings& settings) {
  const gcode_reading reading = read_gcode_text(text, "part.nc");
  const motion_plan plan = plan_gcode({reading.program, settings, false, 200.0, 200.0});
  planned_pulse_times out{plan, {}};
  gcode_walk_state walk;
  walk.lift = {settings.lift, settings.lift_down_settle, settings.lift_up_settle};
  motion_state motion;
  motion.kx = 200.0;
  motion.ky = 200.0;
  gcode_walk_through(out, reading.program, walk, motion);
  return out.pulse_s;
}

// The rising edges of both step lines, in order.
std::vector<std::int64_t> step_times(const std::string& trace) {
  std::map<char, trace_wire_changes> wires = trace_changes(trace);
  std::vector<std::int64_t> times;
  for (const char wire : {'!' + stepper_port::X_STEP, '!' + stepper_port::Y_STEP}) {
    for (const auto& [at, level] : wires[static_cast<char>(wire)]) {
      if (level == 1) {
        times.push_back(at);
      }
    }
  }
  std::sort(times.begin(), times.end());
  return times;
}

class GcodeplotPlan : public WholeProcess {
 protected:
  program_run plot(const std::string& answers, std::vector<std::string> options,
                   const process_runner::environment& extra = {}) const {
    options.push_back("part.nc");
    return run(program_file("gcodeplot"), answers, extra, options);
  }
};

}  // namespace

TEST_F(GcodeplotPlan, MakesThePulsesOfTheDelayedRunAtThePlansTimes) {
  write_config(config);
  write_file("part.nc", drawing);
  const program_run delayed = plot("0 Y\n", quick_lift);
  ASSERT_EQ(delayed.result.exit_code, 0) << delayed.result.out << delayed.result.err;
  // Only the confirmation is answered: a planned run asks no delay.
  const program_run planned =
      plot("Y\n", joined(quick_lift, limits), {{"BOARDSIM_VCD", folder + "/run.vcd"}});
  ASSERT_EQ(planned.result.exit_code, 0) << planned.result.out << planned.result.err;
  EXPECT_EQ(planned.log, delayed.log);  // every call, in order: lines, levels, pulses

  table_settings settings;
  settings.lift = true;
  settings.lift_down_settle = 0.05;
  settings.lift_up_settle = 0.03;
  settings.acceleration_x = 500.0;
  settings.acceleration_y = 400.0;
  const std::vector<double> due = plan_pulse_times(drawing, settings);
  const std::vector<std::int64_t> made = step_times(read_file("run.vcd"));
  ASSERT_EQ(made.size(), due.size());
  ASSERT_GT(due.back() - due.front(), 1.0);  // long enough to tell a plan from none
  // Relative to the first pulse: never early, and late by no more than
  // what a busy machine adds up (a late pulse shifts the rest).
  constexpr double never_early_s = 0.5e-3;
  constexpr double late_bound_s = 0.2;
  double latest_s = 0.0;
  for (std::size_t k = 1; k < due.size(); ++k) {
    const double planned_s = due[k] - due[0];
    const double actual_s = static_cast<double>(made[k] - made[0]) * 1e-9;
    EXPECT_GE(actual_s, planned_s - never_early_s) << "pulse " << k;
    latest_s = std::max(latest_s, actual_s - planned_s);
  }
  EXPECT_LE(latest_s, late_bound_s);
}

TEST_F(GcodeplotPlan, TheSummaryGivesThePlanAndTheTotalsBothDurations) {
  write_config(config);
  write_file("part.nc", drawing);
  const program_run planned = plot("Y\n", limits);
  ASSERT_EQ(planned.result.exit_code, 0) << planned.result.err;
  const std::string& out = planned.result.out;
  EXPECT_EQ(out.find("Input stepper motor delay"), std::string::npos);
  EXPECT_NE(out.find("Ignored words:       none\n"), std::string::npos) << out;  // F is read
  EXPECT_NE(out.find("Stepper motor delay: none, the run is paced by its plan\n"),
            std::string::npos);
  table_settings settings;
  settings.acceleration_x = 500.0;
  settings.acceleration_y = 400.0;
  const gcode_reading reading = read_gcode_text(drawing, "part.nc");
  const motion_plan plan = plan_gcode({reading.program, settings, false, 200.0, 200.0});
  char duration[64];
  std::snprintf(duration, sizeof duration, "%.3f s", plan.duration_s);
  EXPECT_NE(out.find(std::string("Planned duration:    ") + duration), std::string::npos) << out;
  EXPECT_NE(out.find("\nPlanned duration: "), std::string::npos);
  EXPECT_NE(out.find("\nActual duration:  "), std::string::npos);
  EXPECT_EQ(out.find("Warning:"), std::string::npos);

  // A board too slow for the limits is warned of (the run not confirmed);
  // without both accelerations the run is the delay's, F ignored as before.
  const program_run slow = plot("n\n", joined(limits, {"--board-call-time", "500"}));
  EXPECT_NE(slow.result.out.find("moves ask for pulses closer than the board's call time"),
            std::string::npos)
      << slow.result.out;
  const program_run delayed = plot("0 Y\n", {"--acceleration-x", "500"});
  ASSERT_EQ(delayed.result.exit_code, 0);
  EXPECT_NE(delayed.result.out.find("Ignored words:       F 2\n"), std::string::npos);
  EXPECT_EQ(delayed.result.out.find("Planned duration"), std::string::npos);
}

TEST_F(GcodeplotPlan, BadLimitsAndFeedsAreRefusedBeforeThePortIsTouched) {
  struct row {
    const char* what;
    const char* file;  // steptable.toml; none when null
    std::vector<std::string> options;
    const char* program;
    int exit_code;
    const char* err;  // found in standard error
  };
  const row rows[] = {
      {"an acceleration of 0",
       nullptr,
       {"--acceleration-x", "0", "--acceleration-y", "1"},
       "G1 X1\n",
       2,
       "--acceleration-x"},
      {"an absurd acceleration in the file",
       "acceleration_y = 1e9\n",
       {"--acceleration-x", "1"},
       "G1 X1\n",
       1,
       "acceleration_y"},
      {"a negative junction deviation", "junction_deviation = -1\n", limits, "G1 X1\n", 1,
       "junction_deviation"},
      {"a speed of 0", nullptr, joined(limits, {"--max-speed-y", "0"}), "G1 X1\n", 2,
       "--max-speed-y"},
      {"a feed of 0", nullptr, limits, "G1 X1 F100\nG1 X2 F0\n", 1,
       "part.nc:2: F0: a planned run needs a feed above 0"},
      {"G93 with F0", nullptr, limits, "G93 G1 X1 F0\n", 1,
       "part.nc:1: F0: a planned run needs a feed above 0"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    write_config(config);
    write_port("00100100");
    std::filesystem::remove(work_folder + "/steptable.toml");
    if (r.file != nullptr) {
      write_file("steptable.toml", r.file);
    }
    write_file("part.nc", r.program);
    const program_run refused = plot("Y\n", r.options);
    expect_refused_before_the_port(refused, r.exit_code, r.err, "00100100");
  }
  // The delay's run reads no feed: F0 stays ignored there.
  write_file("part.nc", "G1 X1 F0\n");
  std::filesystem::remove(work_folder + "/steptable.toml");
  EXPECT_EQ(plot("0 Y\n", {}).result.exit_code, 0);
}
