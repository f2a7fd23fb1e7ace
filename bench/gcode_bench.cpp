// gcodeplot's reader: a program of a million moves read and checked, and
// what a move costs in memory.
//
// The program is made here, in the shape CAM programs have: a preamble,
// then rounds of four moves (two G1 lines with a feed word, a G3 half
// circle by centre, a G0 move) with a Z word and a comment between them,
// all within a square of 100 mm.
//
// Benchmarks:
//   gcode_read_file/MOVES     read_gcode_file from the page cache:
//                             moves_per_s, MB_per_s (file bytes)
//   gcode_check_steps/MOVES   check_gcode_steps at 80 steps per mm
//   gcode_memory              gcode_rss for 250 000 and 1 000 000 moves, each a
//                             process of its own: their peak resident memory
//                             and bytes_per_move, the growth between them per
//                             move; kept_bytes_per_move, the move records'
//                             capacity after reading, per move
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <stdexcept>
#include <string>

#include "bench_folder.h"
#include "gcode_path.h"
#include "gcode_reader.h"

namespace {

std::string program_text(long moves) {
  std::string text = "%\n(benchmark program)\nG17 G21 G90 G94 G54\nG0 Z5\n";
  char line[128];
  double at_x = 0.0;  // where the last move ended
  double at_y = 0.0;
  for (long k = 0; k < moves; ++k) {
    const double x = static_cast<double>(k % 97);
    const double y = static_cast<double>(k % 89) + 0.125;
    switch (k % 4) {
      case 0:
        std::snprintf(line, sizeof line, "G1 X%.3f Y%.3f F600\n", x, y);
        at_x = x;
        at_y = y;
        break;
      case 1:
        at_x += 0.5;
        std::snprintf(line, sizeof line, "X%.3f\n", at_x);
        break;
      case 2:
        // A half circle of radius 1 to the right.
        at_x += 2.0;
        std::snprintf(line, sizeof line, "G3 X%.3f Y%.3f I1 J0 (arc)\n", at_x, at_y);
        break;
      default:
        std::snprintf(line, sizeof line, "G0 Z1\nG0 X%.3f Y%.3f\n", x, y);
        at_x = x;
        at_y = y;
        break;
    }
    text += line;
  }
  return text + "M30\n%\n";
}

// The program files, made once per size.
const std::string& program_file(long moves) {
  static bench_folder folder;
  static std::map<long, std::string> files;
  auto found = files.find(moves);
  if (found == files.end()) {
    const std::string path = folder.file("program_" + std::to_string(moves) + ".nc");
    write_file(path, program_text(moves));
    found = files.emplace(moves, path).first;
  }
  return found->second;
}

void gcode_read_file(benchmark::State& state) {
  const std::string& path = program_file(state.range(0));
  std::size_t moves = 0;
  long bytes = 0;
  if (std::FILE* file = std::fopen(path.c_str(), "rb")) {
    std::fseek(file, 0, SEEK_END);
    bytes = std::ftell(file);
    std::fclose(file);
  }
  for (auto _ : state) {
    const gcode_reading reading = read_gcode_file(path.c_str());
    if (!reading.error.empty()) {
      state.SkipWithError(reading.error.c_str());
      return;
    }
    moves = reading.program.moves.size();
    benchmark::DoNotOptimize(reading.program.moves.data());
  }
  state.counters["moves"] = static_cast<double>(moves);
  state.counters["moves_per_s"] = benchmark::Counter(static_cast<double>(moves), benchmark::Counter::kIsIterationInvariantRate);
  state.counters["MB_per_s"] = benchmark::Counter(static_cast<double>(bytes) / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

void gcode_check_steps(benchmark::State& state) {
  const gcode_reading reading = read_gcode_file(program_file(state.range(0)).c_str());
  if (!reading.error.empty()) {
    state.SkipWithError(reading.error.c_str());
    return;
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(check_gcode_steps(reading.program, 80.0, 80.0));
  }
  state.counters["moves_per_s"] = benchmark::Counter(
      static_cast<double>(reading.program.moves.size()), benchmark::Counter::kIsIterationInvariantRate);
}

// gcode_rss's peak resident memory, in KiB, for a program of so many moves.
long peak_kib(long moves) {
  const std::string command = std::string(GCODE_RSS_PROGRAM) + " " + program_file(moves);
  std::FILE* child = ::popen(command.c_str(), "r");
  if (child == nullptr) {
    throw std::runtime_error("gcode_rss cannot be started");
  }
  long read_moves = 0;
  long kib = -1;
  const int fields = std::fscanf(child, "moves %ld vm_hwm_kib %ld", &read_moves, &kib);
  if (::pclose(child) != 0 || fields != 2 || read_moves != moves || kib < 0) {
    throw std::runtime_error("gcode_rss failed");
  }
  return kib;
}

void gcode_memory(benchmark::State& state) {
  constexpr long small = 250'000;
  constexpr long large = 1'000'000;
  long small_kib = 0;
  long large_kib = 0;
  double kept = 0.0;
  for (auto _ : state) {
    try {
      small_kib = peak_kib(small);
      large_kib = peak_kib(large);
    } catch (const std::exception& e) {
      state.SkipWithError(e.what());
      return;
    }
    const gcode_reading reading = read_gcode_file(program_file(large).c_str());
    kept = static_cast<double>(reading.program.moves.capacity() * sizeof(gcode_move)) / large;
  }
  state.counters["peak_kib_250k"] = static_cast<double>(small_kib);
  state.counters["peak_kib_1M"] = static_cast<double>(large_kib);
  state.counters["bytes_per_move"] = static_cast<double>(large_kib - small_kib) * 1024.0 / (large - small);
  state.counters["kept_bytes_per_move"] = kept;
}

}  // namespace

BENCHMARK(gcode_read_file)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(gcode_check_steps)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(gcode_memory)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
