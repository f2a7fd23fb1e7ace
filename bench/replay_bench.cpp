// pathreplay's readers: lines of a board call log, and of a value change
// dump, replayed per second. The input is made in memory as a plotter run
// writes it (direction levels, then pulses of both axes, diagonal
// staircases) and fed in pieces of 1 MiB, as the tool reads a file.
#include <benchmark/benchmark.h>

#include <string>
#include <string_view>

#include "log_reader.h"
#include "vcd_reader.h"

namespace {

using namespace pathreplay;

constexpr std::size_t piece_size = 1 << 20;

// A run of `segments` segments of 100 X and 50 Y pulses, alternating
// direction: 302 log lines per segment.
std::string plotter_log(int segments) {
  std::string log =
      "cbDeclareRevision 6.1\ncbErrHandling 3 0\ncbDConfigPort 0 10 1\n"
      "cbDBitOut 0 10 2 1\ncbDBitOut 0 10 5 1\n";
  for (int s = 0; s < segments; ++s) {
    const char dir = s % 2 == 0 ? '0' : '1';
    log += std::string("cbDBitOut 0 10 1 ") + dir + "\ncbDBitOut 0 10 4 " + dir + "\n";
    for (int i = 0; i < 100; ++i) {
      log += "cbDBitOut 0 10 0 1\ncbDBitOut 0 10 0 0\n";
      if (i % 2 == 1) {
        log += "cbDBitOut 0 10 3 1\ncbDBitOut 0 10 3 0\n";
      }
    }
  }
  return log;
}

// The same run as the simulated board dumps it, a change every 2 us.
std::string plotter_dump(int segments) {
  std::string dump =
      "$timescale 1ns $end\n$scope module port10 $end\n"
      "$var wire 1 ! X_STEP $end\n$var wire 1 \" X_DIR $end\n$var wire 1 # X_ON $end\n"
      "$var wire 1 $ Y_STEP $end\n$var wire 1 % Y_DIR $end\n$var wire 1 & Y_ON $end\n"
      "$upscope $end\n$enddefinitions $end\n#0\n$dumpvars\n0!\n0\"\n1#\n0$\n0%\n1&\n$end\n";
  long long time = 0;
  const auto change = [&](const char* value) {
    time += 2000;
    dump += "#" + std::to_string(time) + "\n" + value + "\n";
  };
  for (int s = 0; s < segments; ++s) {
    change(s % 2 == 0 ? "0\"" : "1\"");
    change(s % 2 == 0 ? "0%" : "1%");
    for (int i = 0; i < 100; ++i) {
      change("1!");
      change("0!");
      if (i % 2 == 1) {
        change("1$");
        change("0$");
      }
    }
  }
  return dump;
}

std::int64_t line_count(std::string_view text) {
  std::int64_t lines = 0;
  for (const char c : text) {
    lines += c == '\n' ? 1 : 0;
  }
  return lines;
}

template <typename Reader>
void replay_in_pieces(benchmark::State& state, const std::string& input) {
  const std::int64_t lines = line_count(input);
  for (auto _ : state) {
    port_replay replay(0, 1);
    Reader reader(replay);
    for (std::size_t at = 0; at < input.size(); at += piece_size) {
      reader.feed(std::string_view(input).substr(at, piece_size));
    }
    reader.finish();
    benchmark::DoNotOptimize(replay.path().end());
  }
  state.counters["lines/s"] = benchmark::Counter(
      static_cast<double>(lines), benchmark::Counter::kIsIterationInvariantRate);
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(input.size()));
}

void BM_ReplayBoardLog(benchmark::State& state) {
  static const std::string log = plotter_log(10000);  // 3 million lines
  replay_in_pieces<log_reader>(state, log);
}
BENCHMARK(BM_ReplayBoardLog)->Unit(benchmark::kMillisecond);

void BM_ReplayValueChangeDump(benchmark::State& state) {
  static const std::string dump = plotter_dump(10000);
  replay_in_pieces<vcd_reader>(state, dump);
}
BENCHMARK(BM_ReplayValueChangeDump)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
