// Whole processes, timed from outside: dragonplot, spiralplot and gcodeplot
// runs at delay 0 on the simulated board with the call log off, and
// segment_rss for several segment counts.
//
// Each run is started with fork and exec and reaped with wait4: the wall
// time from fork to reap is the iteration's (manual) time. The child's peak
// resident memory is read from /proc as it exits (see run_once). The plotters run in a private
// folder holding stepcfg2.txt ("200 1.0 0\n200 1.0 1\n", 200 steps per mm on
// both axes), answers from a file, output to a file that must show the
// stop time (a run refused on the way also ends with status 0).
//
// gcodeplot's program is a million short moves, each 20 steps along X and 10
// along Y: exact stepping makes 30 pulses a move, so its pulses are known
// without a count. Pulses of the other plotter runs are counted once,
// before timing, from one run of the same answers with the call log on: BOARDSIM_LOG=/dev/fd/3, fd 3 a
// pipe this program reads, counting the lines "cbDBitOut 0 10 0 1" (X_STEP
// high) and "cbDBitOut 0 10 3 1" (Y_STEP high). The timed runs have no log.
//
// Counters:
//   pulses          step pulses of one run (from the logged run)
//   Mpulses_per_s   pulses / wall time, in millions
//   wall_s          mean wall time of one run
//   cpu_s           mean user + system time of one run (well below wall_s:
//                   the run waited for a core, the machine was busy)
//   peak_rss_kib    largest peak resident memory of the runs: the
//                   program's VmHWM, read as it exits (see run_once)
//   ru_maxrss_kib   largest ru_maxrss wait4 gave, for comparison only
//   segments        segment_rss runs: the segments of one run
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "bench_folder.h"

extern char** environ;

namespace {

using bench_clock = std::chrono::steady_clock;

const bench_folder* folder = nullptr;  // set in main

struct run_result {
  bool ok = false;
  std::string problem;
  double seconds = 0.0;
  double cpu_seconds = 0.0;  // the child's user + system time
  long peak_rss_kib = 0;   // VmHWM at the exit stop; traced runs only
  long ru_maxrss_kib = 0;  // wait4's figure, for comparison
  std::int64_t pulses = 0;  // counted runs only
};

double timeval_seconds(const timeval& t) {
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6;
}

// The benchmark's environment, minus the simulated board's variables, plus
// its state folder and, for a counted run, the log on fd 3.
std::vector<std::string> child_environment(bool logged) {
  std::vector<std::string> variables;
  for (char** v = environ; *v != nullptr; ++v) {
    if (std::strncmp(*v, "BOARDSIM_", 9) != 0) {
      variables.emplace_back(*v);
    }
  }
  variables.push_back("BOARDSIM_DIR=" + folder->file("board"));
  if (logged) {
    variables.emplace_back("BOARDSIM_LOG=/dev/fd/3");
  }
  return variables;
}

// Counts the pulse-high lines of a call log read from fd, to its end.
std::int64_t count_pulse_lines(int fd) {
  constexpr std::string_view x_high = "cbDBitOut 0 10 0 1";
  constexpr std::string_view y_high = "cbDBitOut 0 10 3 1";
  std::vector<char> buffer(1 << 20);
  std::size_t kept = 0;  // an unfinished line carried to the next read
  std::int64_t pulses = 0;
  for (;;) {
    const ssize_t got = ::read(fd, buffer.data() + kept, buffer.size() - kept);
    if (got < 0 && errno == EINTR) {
      continue;
    }
    if (got <= 0) {
      break;
    }
    const char* line = buffer.data();
    const char* const end = buffer.data() + kept + got;
    while (const void* found = std::memchr(line, '\n', static_cast<std::size_t>(end - line))) {
      const auto* newline = static_cast<const char*>(found);
      const std::string_view text(line, static_cast<std::size_t>(newline - line));
      pulses += (text == x_high || text == y_high) ? 1 : 0;
      line = newline + 1;
    }
    kept = static_cast<std::size_t>(end - line);
    std::memmove(buffer.data(), line, kept);
  }
  return pulses;
}

bool output_shows_stop(const std::string& path) {
  std::ifstream in(path);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  return text.find("Stop time:") != std::string::npos;
}

// The peak resident memory of a stopped process's own image, VmHWM in
// /proc/PID/status, in KiB; 0 when it cannot be read.
long image_peak_kib(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) {
      return std::strtol(line.c_str() + 6, nullptr, 10);
    }
  }
  return 0;
}

// What the child does between fork and exec: only calls that are safe
// there. Never returns.
[[noreturn]] void become_program(const char* folder_path, const char* input, const char* output,
                                 int log_fd, bool traced, char* const* argv, char* const* envp) {
  const int in = ::open(input, O_RDONLY);
  const int out = ::open(output, O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (::chdir(folder_path) != 0 || in < 0 || out < 0 || ::dup2(in, 0) < 0 || ::dup2(out, 1) < 0) {
    ::_exit(127);
  }
  ::close(in);
  ::close(out);
  if (log_fd >= 0) {
    // dup2 onto itself would keep close-on-exec.
    if (log_fd == 3 ? ::fcntl(3, F_SETFD, 0) != 0 : ::dup2(log_fd, 3) < 0) {
      ::_exit(127);
    }
  }
  if (traced && ::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) {
    ::_exit(127);
  }
  ::execve(argv[0], argv, envp);
  ::_exit(127);
}

// One run of program with args, standard input from answers (a file name
// in the folder, or empty for /dev/null), output to a file in the folder.
// expect_stop: the output must show the stop time.
//
// A logged run's call log is read from a pipe on the child's fd 3 while it
// runs. Any other run is traced, for its peak memory only: the child stops
// once after exec and once as it exits, with its memory still in place,
// and VmHWM is read there. (wait4's ru_maxrss would not do: the kernel
// carries the largest resident size of what the process was before exec,
// a copy of this program, into it.)
run_result run_once(const std::string& program, const std::vector<std::string>& args,
                    const std::string& answers, bool logged, bool expect_stop) {
  run_result result;
  const std::string output = folder->file("output.txt");
  const std::string input = answers.empty() ? "/dev/null" : folder->file(answers);
  int log_pipe[2] = {-1, -1};
  if (logged && ::pipe2(log_pipe, O_CLOEXEC) != 0) {
    result.problem = "pipe: " + std::string(std::strerror(errno));
    return result;
  }
  const bool traced = !logged;

  std::vector<std::string> arguments = {program};
  arguments.insert(arguments.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : arguments) {
    argv.push_back(a.data());
  }
  argv.push_back(nullptr);
  std::vector<std::string> variables = child_environment(logged);
  std::vector<char*> envp;
  for (std::string& v : variables) {
    envp.push_back(v.data());
  }
  envp.push_back(nullptr);

  const auto start = bench_clock::now();
  const pid_t pid = ::fork();
  if (pid == 0) {
    become_program(folder->path().c_str(), input.c_str(), output.c_str(), log_pipe[1], traced,
                   argv.data(), envp.data());
  }
  if (logged) {
    ::close(log_pipe[1]);
    if (pid > 0) {
      result.pulses = count_pulse_lines(log_pipe[0]);
    }
    ::close(log_pipe[0]);
  }
  if (pid < 0) {
    result.problem = "cannot start " + program + ": " + std::strerror(errno);
    return result;
  }
  int status = 0;
  rusage usage{};
  bool exec_stop_seen = false;
  for (;;) {
    if (::wait4(pid, &status, 0, &usage) < 0) {
      if (errno == EINTR) {
        continue;
      }
      result.problem = "wait4: " + std::string(std::strerror(errno));
      return result;
    }
    if (!WIFSTOPPED(status)) {
      break;  // ended
    }
    int pass_signal = 0;
    if (status >> 8 == (SIGTRAP | (PTRACE_EVENT_EXIT << 8))) {
      result.peak_rss_kib = image_peak_kib(pid);
    } else if (WSTOPSIG(status) == SIGTRAP && !exec_stop_seen) {
      // The stop after exec: from here on, stop again at the exit.
      exec_stop_seen = true;
      ::ptrace(PTRACE_SETOPTIONS, pid, nullptr, PTRACE_O_TRACEEXIT | PTRACE_O_EXITKILL);
    } else {
      pass_signal = WSTOPSIG(status);
    }
    ::ptrace(PTRACE_CONT, pid, nullptr, pass_signal);
  }
  result.seconds = std::chrono::duration<double>(bench_clock::now() - start).count();
  result.ru_maxrss_kib = usage.ru_maxrss;
  result.cpu_seconds = timeval_seconds(usage.ru_utime) + timeval_seconds(usage.ru_stime);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    result.problem = program + " did not end with status 0";
    return result;
  }
  if (traced && result.peak_rss_kib == 0) {
    result.problem = "could not read the peak memory of " + program;
    return result;
  }
  if (expect_stop && !output_shows_stop(output)) {
    result.problem = program + " did not complete its run (no stop time in its output)";
    return result;
  }
  result.ok = true;
  return result;
}

// Times one whole run per iteration and sets the counters every run has:
// mean wall and CPU seconds, and the largest peak memory. Gives the total
// wall time.
template <typename Run>
double time_runs(benchmark::State& state, Run run) {
  double seconds = 0.0;
  double cpu_seconds = 0.0;
  long peak_rss_kib = 0;
  long ru_maxrss_kib = 0;
  for (auto _ : state) {
    const run_result r = run();
    if (!r.ok) {
      state.SkipWithError(r.problem.c_str());
      break;
    }
    state.SetIterationTime(r.seconds);
    seconds += r.seconds;
    cpu_seconds += r.cpu_seconds;
    peak_rss_kib = std::max(peak_rss_kib, r.peak_rss_kib);
    ru_maxrss_kib = std::max(ru_maxrss_kib, r.ru_maxrss_kib);
  }
  const auto runs = static_cast<double>(state.iterations());
  state.counters["wall_s"] = seconds / runs;
  state.counters["cpu_s"] = cpu_seconds / runs;
  state.counters["peak_rss_kib"] = static_cast<double>(peak_rss_kib);
  state.counters["ru_maxrss_kib"] = static_cast<double>(ru_maxrss_kib);
  return seconds;
}

struct plotter_run {
  std::string program;
  std::string answers_file;  // in the folder
  std::vector<std::string> args = {};
  std::int64_t known_pulses = -1;  // -1: counted from a logged run
};

// Pulses of each plotter run, counted on its first benchmark.
std::map<std::string, std::int64_t> counted_pulses;

void run_plotter(benchmark::State& state, const plotter_run& run) {
  if (run.known_pulses >= 0) {
    counted_pulses.emplace(run.answers_file, run.known_pulses);
  }
  auto counted = counted_pulses.find(run.answers_file);
  if (counted == counted_pulses.end()) {
    const run_result logged = run_once(run.program, run.args, run.answers_file, true, true);
    if (!logged.ok) {
      state.SkipWithError(("counting run: " + logged.problem).c_str());
      return;
    }
    counted = counted_pulses.emplace(run.answers_file, logged.pulses).first;
  }
  const std::int64_t pulses = counted->second;
  const double seconds = time_runs(state, [&] {
    return run_once(run.program, run.args, run.answers_file, false, true);
  });
  const auto runs = static_cast<double>(state.iterations());
  state.counters["pulses"] = static_cast<double>(pulses);
  state.counters["Mpulses_per_s"] = static_cast<double>(pulses) * runs / seconds / 1e6;
}

void run_segments(benchmark::State& state, long long segments) {
  time_runs(state, [&] {
    return run_once(SEGMENT_RSS_PROGRAM, {std::to_string(segments)}, "", false, false);
  });
  state.counters["segments"] = static_cast<double>(segments);
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
    return 1;
  }
  const bench_folder run_folder;
  folder = &run_folder;
  write_file(run_folder.file("stepcfg2.txt"), "200 1.0 0\n200 1.0 1\n");

  for (const int order : {10, 12, 14, 16}) {
    const std::string answers = "dragon-" + std::to_string(order) + ".txt";
    write_file(run_folder.file(answers), std::to_string(order) + " 0.75 0 Y\n");
    benchmark::RegisterBenchmark(("dragonplot/order:" + std::to_string(order)).c_str(),
                                 run_plotter, plotter_run{DRAGONPLOT_PROGRAM, answers})
        ->UseManualTime()
        ->MinTime(2.0)
        ->Unit(benchmark::kMillisecond);
  }
  write_file(run_folder.file("spiral.txt"), "50 50 10 200 0 Y\n");
  benchmark::RegisterBenchmark("spiralplot/50mm_10rev_200lines", run_plotter,
                               plotter_run{SPIRALPLOT_PROGRAM, "spiral.txt"})
      ->UseManualTime()
      ->MinTime(2.0)
      ->Unit(benchmark::kMillisecond);
  constexpr std::int64_t gcode_moves = 1000000;
  std::string program = "G21 G90 G1\n";
  for (std::int64_t k = 1; k <= gcode_moves; ++k) {
    program += (k % 2 == 1 ? "X0.1 Y" : "X0 Y") + std::to_string(k * 5 / 100) + "." +
               std::to_string(k * 5 % 100 / 10) + std::to_string(k * 5 % 10) + "\n";
  }
  write_file(run_folder.file("zigzag.nc"), program);
  write_file(run_folder.file("gcode.txt"), "0 Y\n");
  benchmark::RegisterBenchmark("gcodeplot/1000000_moves", run_plotter,
                               plotter_run{GCODEPLOT_PROGRAM, "gcode.txt",
                                           {run_folder.file("zigzag.nc")}, gcode_moves * 30})
      ->UseManualTime()
      ->MinTime(2.0)
      ->Unit(benchmark::kMillisecond);
  // The same run without its resume record and pulse slots (their folder
  // does not exist): the slots' stores per pulse are the difference.
  benchmark::RegisterBenchmark("gcodeplot/1000000_moves_no_slots", run_plotter,
                               plotter_run{GCODEPLOT_PROGRAM, "gcode.txt",
                                           {"--record", run_folder.file("none/r.resume"),
                                            run_folder.file("zigzag.nc")},
                                           gcode_moves * 30})
      ->UseManualTime()
      ->MinTime(2.0)
      ->Unit(benchmark::kMillisecond);
  for (const long long segments : {10000LL, 100000LL, 1000000LL}) {
    benchmark::RegisterBenchmark(("segment_rss/segments:" + std::to_string(segments)).c_str(),
                                 run_segments, segments)
        ->UseManualTime()
        ->MinTime(2.0)
        ->Unit(benchmark::kMillisecond);
  }

  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
