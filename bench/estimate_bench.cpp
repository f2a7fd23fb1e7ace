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
//                           (log off), in a private folder holding the demo's
//                           calibration (400 steps per 5 mm on both axes):
//                           run_s, the plotter's wall time from spawn to
//                           reap (its start, some 5 ms, included);
//                           run_cpu_s, its user + system time (below
//                           run_s when it waited for a core: the machine
//                           was busy); estimate_s, the duration plotpreview
//                           printed; estimate_over_run and
//                           estimate_over_cpu, the ratios of their sums.
//                           The iteration's time is the plotter's wall time.
#include <benchmark/benchmark.h>
#include <unistd.h>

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
                      const std::string& answers) {
  std::vector<std::string> argv = {program};
  argv.insert(argv.end(), args.begin(), args.end());
  return run_timed(argv, folder->path(), folder->file(answers), folder->file("output.txt"),
                   {"BOARDSIM_DIR=" + folder->file("board")});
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
  std::string curve;     // plotpreview's word
  std::string plotter;   // the program
  std::string answers;   // without the confirmation
};

void estimate(benchmark::State& state, const estimate_case& c) {
  const std::string preview_answers = c.curve + "-preview.txt";
  const std::string plotter_answers = c.curve + "-plotter.txt";
  std::ofstream(folder->file(preview_answers)) << c.answers << "\n";
  std::ofstream(folder->file(plotter_answers)) << c.answers << " Y\n";
  double run_seconds = 0.0;
  double cpu_seconds = 0.0;
  double estimate_seconds = 0.0;
  try {
    for (auto _ : state) {
      run_program(PLOTPREVIEW_PROGRAM, {c.curve}, preview_answers);
      const double estimated = printed_estimate(read_output());
      const run_times times = run_program(c.plotter, {}, plotter_answers);
      if (read_output().find("Stop time:") == std::string::npos) {
        throw std::runtime_error(c.plotter + " did not complete its run");
      }
      state.SetIterationTime(times.wall);
      run_seconds += times.wall;
      cpu_seconds += times.cpu;
      estimate_seconds += estimated;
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
  std::ofstream(run_folder.file("stepcfg2.txt")) << "400 5.0 1\n400 5.0 0\n";

  benchmark::RegisterBenchmark("simulated_board_call", simulated_board_call);
  const estimate_case cases[] = {
      {"spiral", SPIRALPLOT_PROGRAM, "20 15 3 100 20"},  // the demo's spiral at delay 20
      {"dragon", DRAGONPLOT_PROGRAM, "8 0.75 5"},        // a dragon of order 8 at delay 5
  };
  for (const estimate_case& c : cases) {
    benchmark::RegisterBenchmark(("estimate/" + c.curve).c_str(), estimate, c)
        ->UseManualTime()
        ->Iterations(5)
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
