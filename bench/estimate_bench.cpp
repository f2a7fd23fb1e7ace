// plotpreview's estimate against the real run, and the simulated board's
// call time that the estimate assumes by default.
//
//   simulated_board_call    one cbDBitOut on libcbw32.so with its log off,
//                           the line toggled: ns_per_call (CPU time of this
//                           thread, bench_timer.h). The source of
//                           simulated_board_call_seconds in
//                           plotpreview/duration_estimate.h.
//   estimate/CASE           per iteration, plotpreview and then the plotter
//                           with the same answers, on the simulated board
//                           (log off), in a private folder holding the
//                           case's calibration: run_s, the plotter's wall
//                           time from spawn to reap (its start, some 5 ms,
//                           included); run_cpu_s, its user + system time
//                           (below run_s when it waited for a core: the
//                           machine was busy); estimate_s, the duration
//                           plotpreview printed; estimate_over_cpu and
//                           estimate_over_run, the ratios of their sums;
//                           worst_over_cpu, the iteration whose estimate
//                           strayed furthest from its run's CPU time. On a
//                           slow board (BOARDSIM_CALL_US) the preview is
//                           given porttime's figure for the same board.
//                           The iteration's time is the plotter's wall time.
//   previews/CASE           ten previews of one run back to back:
//                           spread, the largest estimate over the smallest,
//                           minus 1.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench_folder.h"
#include "bench_timer.h"
#include "board_output.h"
#include "digital_output_library.h"
#include "stepper_port.h"
#include "timed_run.h"

namespace {

const bench_folder* folder = nullptr;  // set in main

void simulated_board_call(benchmark::State& state) {
  board_output board;
  stepper_port::port_open(board);
  constexpr int calls_per_round = 1000;
  double cpu = 0.0;
  std::int64_t calls = 0;
  for (auto _ : state) {
    const double start = thread_cpu_seconds();
    for (int i = 0; i < calls_per_round; ++i) {
      cbDBitOut(stepper_port::board, stepper_port::port, stepper_port::X_STEP, i & 1);
    }
    cpu += thread_cpu_seconds() - start;
    calls += calls_per_round;
  }
  state.counters["ns_per_call"] = cpu / static_cast<double>(calls) * 1e9;
}

// Runs program with args in the folder, standard input from the answers
// file, standard output to output.txt.
run_times run_program(const std::string& program, const std::vector<std::string>& args,
                      const std::string& answers, const std::vector<std::string>& settings = {}) {
  std::vector<std::string> argv = {program};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<std::string> variables = {"BOARDSIM_DIR=" + folder->file("board")};
  variables.insert(variables.end(), settings.begin(), settings.end());
  return run_timed(argv, folder->path(), folder->file(answers), folder->file("output.txt"),
                   variables);
}

std::string read_output() {
  std::ifstream in(folder->file("output.txt"));
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// "Estimated duration: h:mm:ss (SECONDS s)" in the preview's report.
double printed_estimate(const std::string& report) {
  const std::string label = "Estimated duration: ";
  const std::size_t at = report.find(label);
  const std::size_t open = at == std::string::npos ? at : report.find('(', at);
  if (open == std::string::npos) {
    throw std::runtime_error("no estimate in the preview's report:\n" + report);
  }
  return std::strtod(report.c_str() + open + 1, nullptr);
}

struct estimate_case {
  std::string name;
  std::string curve;     // plotpreview's word
  std::string plotter;   // the program
  std::string config;    // stepcfg2.txt
  std::string answers;   // without the confirmation
  std::string call_us;   // BOARDSIM_CALL_US, or empty
};

// The demo's calibration, and one with unequal steps per millimetre
// (80 and 60): Y's delay differs from X's and is measured apart.
const std::string demo_config = "400 5.0 1\n400 5.0 0\n";
const std::string unequal_config = "400 5.0 1\n300 5.0 0\n";

// The value porttime gives for --call-time on the case's board.
std::string porttime_figure(const estimate_case& c) {
  run_program(PORTTIME_PROGRAM, {"--seconds", "0.5"}, c.curve + "-preview.txt",
              {"BOARDSIM_CALL_US=" + c.call_us});
  const std::string out = read_output();
  const std::string label = "--call-time ";
  const std::size_t at = out.find(label);
  if (at == std::string::npos) {
    throw std::runtime_error("no figure from porttime:\n" + out);
  }
  return out.substr(at + label.size(), out.find('\n', at) - at - label.size());
}

// Writes the case's calibration and answers; the preview's arguments.
std::vector<std::string> prepare(const estimate_case& c) {
  std::ofstream(folder->file("stepcfg2.txt")) << c.config;
  std::ofstream(folder->file(c.curve + "-preview.txt")) << c.answers << "\n";
  std::ofstream(folder->file(c.curve + "-plotter.txt")) << c.answers << " Y\n";
  std::vector<std::string> args = {c.curve};
  if (!c.call_us.empty()) {
    args.insert(args.end(), {"--call-time", porttime_figure(c)});
  }
  return args;
}

std::vector<std::string> board_settings(const estimate_case& c) {
  if (c.call_us.empty()) {
    return {};
  }
  return {"BOARDSIM_CALL_US=" + c.call_us};
}

void estimate(benchmark::State& state, const estimate_case& c) {
  double run_seconds = 0.0;
  double cpu_seconds = 0.0;
  double estimate_seconds = 0.0;
  double worst = 1.0;
  try {
    const std::vector<std::string> preview_args = prepare(c);
    for (auto _ : state) {
      run_program(PLOTPREVIEW_PROGRAM, preview_args, c.curve + "-preview.txt");
      const double estimated = printed_estimate(read_output());
      const run_times times = run_program(c.plotter, {}, c.curve + "-plotter.txt", board_settings(c));
      if (read_output().find("Stop time:") == std::string::npos) {
        throw std::runtime_error(c.plotter + " did not complete its run");
      }
      state.SetIterationTime(times.wall);
      run_seconds += times.wall;
      cpu_seconds += times.cpu;
      estimate_seconds += estimated;
      const double ratio = estimated / times.cpu;
      if (std::fabs(ratio - 1.0) > std::fabs(worst - 1.0)) {
        worst = ratio;
      }
    }
  } catch (const std::exception& error) {
    state.SkipWithError(error.what());
    return;
  }
  const auto runs = static_cast<double>(state.iterations());
  state.counters["run_s"] = run_seconds / runs;
  state.counters["run_cpu_s"] = cpu_seconds / runs;
  state.counters["estimate_s"] = estimate_seconds / runs;
  state.counters["estimate_over_run"] = estimate_seconds / run_seconds;
  state.counters["estimate_over_cpu"] = estimate_seconds / cpu_seconds;
  state.counters["worst_over_cpu"] = worst;
}

void previews(benchmark::State& state, const estimate_case& c) {
  constexpr int count = 10;
  double smallest = 0.0;
  double largest = 0.0;
  try {
    const std::vector<std::string> preview_args = prepare(c);
    for (auto _ : state) {
      for (int i = 0; i < count; ++i) {
        run_program(PLOTPREVIEW_PROGRAM, preview_args, c.curve + "-preview.txt");
        const double estimated = printed_estimate(read_output());
        smallest = i == 0 ? estimated : std::min(smallest, estimated);
        largest = i == 0 ? estimated : std::max(largest, estimated);
      }
    }
  } catch (const std::exception& error) {
    state.SkipWithError(error.what());
    return;
  }
  state.counters["smallest_s"] = smallest;
  state.counters["largest_s"] = largest;
  state.counters["spread"] = largest / smallest - 1.0;
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
    return 1;
  }
  const bench_folder run_folder;
  folder = &run_folder;
  use_simulated_board_in(run_folder.file("board"));

  benchmark::RegisterBenchmark("simulated_board_call", simulated_board_call);
  const estimate_case cases[] = {
      // The demo's spiral at delays 20 and 40.
      {"spiral_d20", "spiral", SPIRALPLOT_PROGRAM, demo_config, "20 15 3 100 20", ""},
      {"spiral_d40", "spiral", SPIRALPLOT_PROGRAM, demo_config, "20 15 3 100 40", ""},
      // Dragons of order 6 to 8 at delay 5 (Y's 7), unequal steps.
      {"dragon6_d5", "dragon", DRAGONPLOT_PROGRAM, unequal_config, "6 0.75 5", ""},
      {"dragon7_d5", "dragon", DRAGONPLOT_PROGRAM, unequal_config, "7 0.75 5", ""},
      {"dragon8_d5", "dragon", DRAGONPLOT_PROGRAM, unequal_config, "8 0.75 5", ""},
      // The spiral at delay 20 on a board whose calls take 20 us.
      {"spiral_d20_board20us", "spiral", SPIRALPLOT_PROGRAM, demo_config, "20 15 3 100 20",
       "20"},
  };
  for (const estimate_case& c : cases) {
    benchmark::RegisterBenchmark(("estimate/" + c.name).c_str(), estimate, c)
        ->UseManualTime()
        ->Iterations(5)
        ->Unit(benchmark::kMillisecond);
  }
  for (const estimate_case& c : {cases[0], cases[4]}) {
    benchmark::RegisterBenchmark(("previews/" + c.name).c_str(), previews, c)
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
