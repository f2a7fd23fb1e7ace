// A planned G-code run's timing: how late its pulses come on the simulated
// board against the plan, and how long the plan takes against a run that
// stops at every corner within the same limits.
//
// Benchmarks:
//   planned_walk_lateness  the sample (demo/sample.gcode, its feeds raised
//                          to F3000 so that the run takes seconds, with a
//                          lift) walked on libcbw32.so (log off) through
//                          gcodeplot's table output, each iteration waiting
//                          for its planned time: lateness of each pulse's
//                          iteration against the schedule, median, 99th
//                          percentile and largest, in µs; the schedule's
//                          shift in all; the planned and the wall duration
//   plan_against_stops/... the plan's duration of the sample and of a drawing
//                          of many short chords (a spiral of 2000 G1 moves,
//                          as SVG converters write curves) against the same
//                          moves each run from rest to rest at its own feed
//                          (junction deviation 0: a stop at every corner, as
//                          a table without look-ahead must)
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "bench_folder.h"
#include "board_output.h"
#include "gcode_path.h"
#include "gcode_plan.h"
#include "gcode_reader.h"
#include "gcode_table_output.h"
#include "plan_timing.h"
#include "stepper_port.h"
#include "system_wait.h"

namespace {

constexpr double steps_per_mm = 80.0;  // the demo calibration

std::string sample_text(const char* feed) {
  std::ifstream in(SAMPLE_GCODE, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return std::regex_replace(text.str(), std::regex("F[0-9.]+"), feed);
}

std::string spiral_of_chords() {
  std::string text = "G0 X35 Y15\nG1 F3000\n";
  for (int k = 1; k <= 2000; ++k) {
    const double angle = k * 0.05;
    const double radius = 0.0075 * k;
    text += "X" + std::to_string(35.0 + radius * std::cos(angle)) + " Y" +
            std::to_string(15.0 + radius * std::sin(angle)) + "\n";
  }
  return text;
}

table_settings bench_settings() {
  table_settings settings;
  settings.lift = true;
  settings.lift_down_settle = 0.05;
  settings.lift_up_settle = 0.03;
  settings.acceleration_x = 1000.0;
  settings.acceleration_y = 800.0;
  return settings;
}

// The board, and how late each pulse's iteration ended its wait.
struct lateness_board {
  static constexpr bool on_the_table = true;
  board_output board;
  const plan_timing* timing = nullptr;
  std::vector<std::int64_t> late_ns;

  void bit_out(stepper_port::line line, int level) {
    if (level == 1 && (line == stepper_port::X_STEP || line == stepper_port::Y_STEP)) {
      late_ns.push_back(timing->last_late_ns);
    }
    board.bit_out(line, level);
  }
  void segment_begins() {}
  void pace(double&, std::int32_t) {}
  void dwell(double seconds) { board.dwell(seconds); }
};

double quantile_us(std::vector<std::int64_t> values, double q) {
  std::sort(values.begin(), values.end());
  const auto at = static_cast<std::size_t>(q * static_cast<double>(values.size() - 1));
  return static_cast<double>(values[at]) * 1e-3;
}

void planned_walk_lateness(benchmark::State& state) {
  const gcode_reading reading = read_gcode_text(sample_text("F3000"), "sample.gcode");
  const table_settings settings = bench_settings();
  const motion_plan plan =
      plan_gcode({reading.program, settings, false, steps_per_mm, steps_per_mm});
  lateness_board inner;
  double wall_s = 0.0;
  std::int64_t shifted_ns = 0;
  for (auto _ : state) {
    inner.late_ns.clear();
    motion_state motion;
    motion.kx = steps_per_mm;
    motion.ky = steps_per_mm;
    gcode_walk_state walk;
    walk.lift = {settings.lift, settings.lift_down_settle, settings.lift_up_settle};
    gcode_table_output<lateness_board> table{inner};
    const std::int64_t begun_ns = monotonic_now_ns();
    plan_timing timing = start_timing(plan, begun_ns);
    table.timing = &timing;
    inner.timing = &timing;
    gcode_walk_through(table, reading.program, walk, motion);
    wall_s = static_cast<double>(monotonic_now_ns() - begun_ns) * 1e-9;
    shifted_ns = timing.schedule.shifted_ns;
  }
  state.counters["pulses"] = static_cast<double>(inner.late_ns.size());
  state.counters["late_median_us"] = quantile_us(inner.late_ns, 0.5);
  state.counters["late_p99_us"] = quantile_us(inner.late_ns, 0.99);
  state.counters["late_max_us"] = quantile_us(inner.late_ns, 1.0);
  state.counters["shifted_ms"] = static_cast<double>(shifted_ns) * 1e-6;
  state.counters["planned_s"] = plan.duration_s;
  state.counters["wall_s"] = wall_s;
}
BENCHMARK(planned_walk_lateness)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

void plan_against_stops(benchmark::State& state, const std::string& text) {
  const gcode_reading reading = read_gcode_text(text, "drawing.nc");
  table_settings settings = bench_settings();
  double planned_s = 0.0;
  double stopping_s = 0.0;
  for (auto _ : state) {
    planned_s =
        plan_gcode({reading.program, settings, false, steps_per_mm, steps_per_mm}).duration_s;
    table_settings stopping = settings;
    stopping.junction_deviation = 0.0;
    stopping_s =
        plan_gcode({reading.program, stopping, false, steps_per_mm, steps_per_mm}).duration_s;
  }
  state.counters["moves"] = static_cast<double>(reading.program.moves.size());
  state.counters["planned_s"] = planned_s;
  state.counters["stop_every_corner_s"] = stopping_s;
  state.counters["planned_share"] = planned_s / stopping_s;
}
BENCHMARK_CAPTURE(plan_against_stops, sample, sample_text("F600"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(plan_against_stops, sample_F3000, sample_text("F3000"))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(plan_against_stops, spiral_of_chords, spiral_of_chords())
    ->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
    return 1;
  }
  const bench_folder folder;
  use_simulated_board_in(folder.path());
  board_output board;
  stepper_port::port_open(board);
  stepper_port::port_power_up(board);
  benchmark::RunSpecifiedBenchmarks();
  stepper_port::port_power_down(board);
  benchmark::Shutdown();
  return 0;
}
