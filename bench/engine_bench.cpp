// The stepping engine at delay 0 on the simulated board with the call log
// off: pulses per second through step_segment, against a minimal loop: the
// engine's own rule through an output that makes the same line writes (two
// direction lines per segment, pulse high, pulse low) into
// bare_store_board, whose write is one byte store into a mapped page, and
// performs no wait.
//
// Each benchmark repeats rounds of one shape: from the origin out to a far
// point and back. Pulses per round are counted once by running the minimal
// loop against a counting write, and checked against the engine itself: a
// round at delay 1 adds 2 x pacing_delay(1000) to the pacing total per
// pulse. A benchmark whose count does not check out is skipped with an error.
//
// Benchmarks, per shape (rates per CPU second of the benchmark thread,
// bench_timer.h; "M" is a million pulses per second):
//   engine/SHAPE, minimal/SHAPE     each alone: Mpulses_per_s
//   engine_over_minimal/SHAPE       rounds of both alternately, in batches:
//                                   engine_Mpulses_per_s, minimal_Mpulses_per_s
//                                   and their ratio engine_over_minimal
//   ladder/SHAPE                    the minimal loop with the engine's pieces
//                                   put back one at a time (see
//                                   bare_output), round-robin: 1_bare ...
//                                   4_engine, the Mpulses_per_s of each step
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bare_store_board.h"
#include "bench_folder.h"
#include "bench_timer.h"
#include "board_output.h"
#include "digital_output_library.h"
#include "machine_config.h"
#include "motion_state.h"
#include "pacing_delay.h"
#include "step_engine.h"
#include "stepper_port.h"

namespace {

double seconds_since(double start) { return thread_cpu_seconds() - start; }

struct segment_shape {
  const char* name;
  double far_x;  // motor steps
  double far_y;
};

constexpr segment_shape shapes[] = {
    {"axis_10000", 10000.0, 0.0},      // long moves along X
    {"diagonal_8000", 8000.0, 8000.0}, // 45 degrees: both axes pulse
    {"axis_300", 300.0, 0.0},          // the dragon's moves: 1.5 mm at 200 steps/mm
};

// The minimal loop: the engine's own rule (step_engine.h) through a bare
// output, whose write is Write and whose wait is none, so the baseline is
// the engine itself less the board and the pacing and cannot drift from
// it. Write is bare_bit_out when timed, a counting write when the round's
// pulses are counted.
//
// The same rule with the engine's pieces put back one at a time shows what
// each costs (the "ladder" benchmarks): Write = cbDBitOut, the simulated
// board's write with its checks; Paced, pace(total, delay) after every
// pulse; both: the engine on the board.
// run_ladder times them all.
using line_write = int (*)(int board, int port, int bit, int level);

template <line_write Write, bool Paced = false>
struct bare_output {
  static constexpr bool on_the_table = false;
  void declare_revision(float) {}
  void error_handling(int, int) {}
  void configure_port(int, int, int) {}
  void walk_begins(const machine_config&) {}
  void walk_ends() {}
  void segment_begins() {}
  void bit_out(stepper_port::line line, int level) {
    Write(stepper_port::board, stepper_port::port, line, level);
  }
  void pace(double& pacing_total, std::int32_t delay_units) {
    if constexpr (Paced) {
      ::pace(pacing_total, delay_units);
    }
  }
  void dwell(double) {}
  [[noreturn]] void stop_overlong_segment() { std::abort(); }
};

std::int64_t counted_pulses = 0;
int counting_bit_out(int /*board*/, int /*port*/, int bit, int level) {
  if ((bit == 0 || bit == 3) && level == 1) {
    ++counted_pulses;
  }
  return 0;
}

template <line_write Write, bool Paced = false>
void minimal_round(motion_state& s, const segment_shape& shape) {
  bare_output<Write, Paced> out;
  s.pos_x = 0.0;
  s.pos_y = 0.0;
  step_segment_through(out, s, shape.far_x, shape.far_y);
  step_segment_through(out, s, 0.0, 0.0);
}

void engine_round(motion_state& m, const segment_shape& shape) {
  m.pos_x = 0.0;
  m.pos_y = 0.0;
  step_segment(m, shape.far_x, shape.far_y);
  step_segment(m, 0.0, 0.0);
}

// The table's calibration of the whole-run benchmarks: 200 steps per mm.
motion_state engine_state(std::int32_t delay) {
  machine_config config;
  config.x = {200, 1.0, 0};
  config.y = {200, 1.0, 1};
  return motion_setup(config, delay);
}

struct shape_count {
  std::int64_t pulses_per_round = 0;
  bool engine_agrees = false;
  std::int64_t engine_pulses = 0;
};

shape_count count_round(const segment_shape& shape) {
  shape_count count;
  counted_pulses = 0;
  motion_state s = engine_state(0);
  minimal_round<counting_bit_out>(s, shape);
  count.pulses_per_round = counted_pulses;

  motion_state m = engine_state(1);
  engine_round(m, shape);
  const double per_pulse = 2.0 * pacing_delay(1000);
  count.engine_pulses = std::llround(m.pacing_total / per_pulse);
  count.engine_agrees = count.engine_pulses == count.pulses_per_round;
  return count;
}

void set_rate(benchmark::State& state, const char* name, double pulses, double seconds) {
  state.counters[name] = pulses / seconds / 1e6;
}

bool counted_or_skip(benchmark::State& state, const shape_count& count) {
  if (count.engine_agrees) {
    return true;
  }
  state.SkipWithError(("pulse count: minimal loop " + std::to_string(count.pulses_per_round) +
                       ", engine " + std::to_string(count.engine_pulses))
                          .c_str());
  return false;
}

void run_engine(benchmark::State& state, const segment_shape& shape, const shape_count& count) {
  if (!counted_or_skip(state, count)) {
    return;
  }
  motion_state m = engine_state(0);
  const auto start = thread_cpu_seconds();
  for (auto _ : state) {
    engine_round(m, shape);
  }
  const double seconds = seconds_since(start);
  benchmark::DoNotOptimize(m.pacing_total);
  state.counters["pulses_per_round"] = static_cast<double>(count.pulses_per_round);
  set_rate(state, "Mpulses_per_s",
           static_cast<double>(state.iterations()) * count.pulses_per_round, seconds);
}

template <line_write Write>
void run_minimal(benchmark::State& state, const segment_shape& shape, const shape_count& count) {
  motion_state s = engine_state(0);
  const auto start = thread_cpu_seconds();
  for (auto _ : state) {
    minimal_round<Write>(s, shape);
  }
  const double seconds = seconds_since(start);
  benchmark::DoNotOptimize(s.pacing_total);
  state.counters["pulses_per_round"] = static_cast<double>(count.pulses_per_round);
  set_rate(state, "Mpulses_per_s",
           static_cast<double>(state.iterations()) * count.pulses_per_round, seconds);
}

// Both alternately, in batches of rounds of about 20000 pulses.
void run_engine_over_minimal(benchmark::State& state, const segment_shape& shape,
                             const shape_count& count) {
  if (!counted_or_skip(state, count)) {
    return;
  }
  const std::int64_t batch =
      count.pulses_per_round >= 20000 ? 1 : 20000 / (count.pulses_per_round + 1) + 1;
  motion_state m = engine_state(0);
  motion_state s = engine_state(0);
  double engine_seconds = 0.0;
  double minimal_seconds = 0.0;
  bool engine_first = true;
  for (auto _ : state) {
    for (int side = 0; side < 2; ++side) {
      const bool engine = (side == 0) == engine_first;
      const auto start = thread_cpu_seconds();
      if (engine) {
        for (std::int64_t r = 0; r < batch; ++r) {
          engine_round(m, shape);
        }
        engine_seconds += seconds_since(start);
      } else {
        for (std::int64_t r = 0; r < batch; ++r) {
          minimal_round<bare_bit_out>(s, shape);
        }
        minimal_seconds += seconds_since(start);
      }
    }
    engine_first = !engine_first;
  }
  benchmark::DoNotOptimize(m.pacing_total);
  const double pulses =
      static_cast<double>(state.iterations()) * static_cast<double>(batch * count.pulses_per_round);
  state.counters["pulses_per_round"] = static_cast<double>(count.pulses_per_round);
  set_rate(state, "engine_Mpulses_per_s", pulses, engine_seconds);
  set_rate(state, "minimal_Mpulses_per_s", pulses, minimal_seconds);
  state.counters["engine_over_minimal"] = minimal_seconds / engine_seconds;
}

// The ladder: the minimal loop with the engine's pieces put back one at a
// time, up to the engine itself, all in one benchmark, round-robin in
// batches (each iteration starting one step further), so that every step
// sees the same machine state. Counters: millions of pulses per second of
// each step.
struct ladder_state {
  motion_state s = engine_state(0);
  motion_state m = engine_state(0);
};

struct ladder_step {
  const char* name;
  void (*round)(ladder_state&, const segment_shape&);
};

constexpr ladder_step ladder_steps[] = {
    {"1_bare",
     [](ladder_state& l, const segment_shape& shape) { minimal_round<bare_bit_out>(l.s, shape); }},
    {"2_bare+pace",
     [](ladder_state& l, const segment_shape& shape) {
       minimal_round<bare_bit_out, true>(l.s, shape);
     }},
    {"3_cbDBitOut",
     [](ladder_state& l, const segment_shape& shape) { minimal_round<cbDBitOut>(l.s, shape); }},
    {"4_engine", [](ladder_state& l, const segment_shape& shape) { engine_round(l.m, shape); }},
};
constexpr std::size_t ladder_size = std::size(ladder_steps);

void run_ladder(benchmark::State& state, const segment_shape& shape, const shape_count& count) {
  if (!counted_or_skip(state, count)) {
    return;
  }
  const std::int64_t batch =
      count.pulses_per_round >= 20000 ? 1 : 20000 / (count.pulses_per_round + 1) + 1;
  ladder_state l;
  double seconds[ladder_size] = {};
  std::size_t first = 0;
  for (auto _ : state) {
    for (std::size_t k = 0; k < ladder_size; ++k) {
      const std::size_t step = (first + k) % ladder_size;
      const auto start = thread_cpu_seconds();
      for (std::int64_t r = 0; r < batch; ++r) {
        ladder_steps[step].round(l, shape);
      }
      seconds[step] += seconds_since(start);
    }
    first = (first + 1) % ladder_size;
  }
  benchmark::DoNotOptimize(l.m.pacing_total);
  benchmark::DoNotOptimize(l.s.pacing_total);
  const double pulses =
      static_cast<double>(state.iterations()) * static_cast<double>(batch * count.pulses_per_round);
  for (std::size_t step = 0; step < ladder_size; ++step) {
    set_rate(state, ladder_steps[step].name, pulses, seconds[step]);
  }
}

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
  if (bare_board_open(folder.path().c_str()) != 0) {
    std::fprintf(stderr, "engine_bench: cannot map %s/bare-port\n", folder.path().c_str());
    return 1;
  }

  std::vector<shape_count> counts;
  for (const segment_shape& shape : shapes) {
    counts.push_back(count_round(shape));
  }
  for (std::size_t i = 0; i < std::size(shapes); ++i) {
    const segment_shape& shape = shapes[i];
    const shape_count& count = counts[i];
    const std::string name = shape.name;
    benchmark::RegisterBenchmark(("engine/" + name).c_str(), run_engine, shape, count);
    benchmark::RegisterBenchmark(("minimal/" + name).c_str(), run_minimal<bare_bit_out>, shape,
                                 count);
    benchmark::RegisterBenchmark(("engine_over_minimal/" + name).c_str(), run_engine_over_minimal,
                                 shape, count);
  }
  for (std::size_t i = 0; i < std::size(shapes); ++i) {
    benchmark::RegisterBenchmark(("ladder/" + std::string(shapes[i].name)).c_str(), run_ladder,
                                 shapes[i], counts[i]);
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();

  stepper_port::port_power_down(board);
  return 0;
}
