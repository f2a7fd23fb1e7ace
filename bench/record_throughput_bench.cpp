// The simulated board's files at full speed: whole dragonplot runs (order
// 12, c 0.75 mm, delay 0, calibration "400 5 0 400 5 0": 80 steps per mm)
// with the call log on, or the signal trace on, set against cp copying the
// finished file in the same run. Each iteration times one plotter run and
// then one copy of the file it wrote, both in the benchmark's temporary
// folder; the counters are medians over the iterations.
//
// Counters:
//   bytes           size of the file one run writes
//   run_MBps        bytes / wall time of the plotter run, in MB/s (10^6)
//   cp_MBps         bytes / wall time of cp copying it
//   ratio           run_MBps / cp_MBps: the goal is >= 0.5 for the log,
//                   >= 0.25 for the trace
//   cpu_ratio       the same from user + system time of the two children,
//                   which leaves out waiting for a core on a busy machine
#include <benchmark/benchmark.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "bench_folder.h"
#include "timed_run.h"

namespace {

const bench_folder* folder = nullptr;  // set in main

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 != 0 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// variable: BOARDSIM_LOG or BOARDSIM_VCD.
void run_against_cp(benchmark::State& state, const std::string& variable) {
  const std::string file = folder->file("records");
  const std::string copy = folder->file("copy");
  std::vector<double> run_wall, run_cpu, cp_wall, cp_cpu;
  double bytes = 0.0;
  for (auto _ : state) {
    std::remove(file.c_str());
    std::remove(copy.c_str());
    const run_times run =
        run_timed({DRAGONPLOT_PROGRAM}, folder->path(), folder->file("answers.txt"), "/dev/null",
                  {"BOARDSIM_DIR=" + folder->file("board"), variable + "=" + file});
    struct stat info {};
    ::stat(file.c_str(), &info);
    bytes = static_cast<double>(info.st_size);
    const run_times copied =
        run_timed({"cp", file, copy}, folder->path(), "/dev/null", "/dev/null", {});
    state.SetIterationTime(run.wall);
    run_wall.push_back(run.wall);
    run_cpu.push_back(run.cpu);
    cp_wall.push_back(copied.wall);
    cp_cpu.push_back(copied.cpu);
  }
  std::remove(file.c_str());
  std::remove(copy.c_str());
  state.counters["bytes"] = bytes;
  state.counters["run_MBps"] = bytes / median(run_wall) / 1e6;
  state.counters["cp_MBps"] = bytes / median(cp_wall) / 1e6;
  state.counters["ratio"] = median(cp_wall) / median(run_wall);
  state.counters["cpu_ratio"] = median(cp_cpu) / median(run_cpu);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
    return 1;
  }
  const bench_folder run_folder;
  folder = &run_folder;
  write_file(run_folder.file("stepcfg2.txt"), "400 5 0 400 5 0\n");
  write_file(run_folder.file("answers.txt"), "12 0.75 0 Y\n");
  for (const char* variable : {"BOARDSIM_LOG", "BOARDSIM_VCD"}) {
    const std::string name = std::string(variable) == "BOARDSIM_LOG" ? "log" : "trace";
    benchmark::RegisterBenchmark(("dragonplot_order12/" + name + "_against_cp").c_str(),
                                 run_against_cp, std::string(variable))
        ->UseManualTime()
        ->Iterations(7)
        ->Unit(benchmark::kMillisecond);
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
