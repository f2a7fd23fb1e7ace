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
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench_folder.h"

extern char** environ;

namespace {

const bench_folder* folder = nullptr;  // set in main

struct timed_run {
  double wall_seconds = 0.0;
  double cpu_seconds = 0.0;
};

double seconds_of(const timeval& t) {
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6;
}

// Runs argv in the folder with standard input from input (a path) and
// output discarded, with the variables added; throws unless it exits 0.
timed_run run_program(const std::vector<std::string>& argv, const std::string& input,
                      const std::vector<std::string>& variables) {
  std::vector<std::string> environment = variables;
  for (char** v = environ; *v != nullptr; ++v) {
    if (std::string(*v).rfind("BOARDSIM_", 0) != 0) {
      environment.emplace_back(*v);
    }
  }
  std::vector<char*> args;
  for (const auto& a : argv) {
    args.push_back(const_cast<char*>(a.c_str()));
  }
  args.push_back(nullptr);
  std::vector<char*> envp;
  for (const auto& v : environment) {
    envp.push_back(const_cast<char*>(v.c_str()));
  }
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, input.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addchdir_np(&actions, folder->path().c_str());

  const auto start = std::chrono::steady_clock::now();
  pid_t pid = -1;
  const int spawned = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) {
    throw std::runtime_error("cannot start " + argv[0]);
  }
  int status = 0;
  rusage usage{};
  ::wait4(pid, &status, 0, &usage);
  const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - start;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    throw std::runtime_error(argv[0] + " failed");
  }
  return {wall.count(), seconds_of(usage.ru_utime) + seconds_of(usage.ru_stime)};
}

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
    const timed_run run =
        run_program({DRAGONPLOT_PROGRAM}, folder->file("answers.txt"),
                    {"BOARDSIM_DIR=" + folder->file("board"), variable + "=" + file});
    struct stat info {};
    ::stat(file.c_str(), &info);
    bytes = static_cast<double>(info.st_size);
    const timed_run copied = run_program({"cp", file, copy}, "/dev/null", {});
    state.SetIterationTime(run.wall_seconds);
    run_wall.push_back(run.wall_seconds);
    run_cpu.push_back(run.cpu_seconds);
    cp_wall.push_back(copied.wall_seconds);
    cp_cpu.push_back(copied.cpu_seconds);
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
