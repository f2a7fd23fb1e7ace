// The pacing wait: what one term of pacing_delay costs, against a plain
// harmonic loop compiled into this program, and whether a second wait with
// the same count costs as much as the first (the optimiser must neither
// merge two waits nor reuse a sum).
//
// Counters:
//   ns_per_term          time of one call / its count of terms
//   ratio                pacing_delay time / plain loop time, same count
//   twice_over_once      time of two calls in a row / time of one call
//
// Ratios come from one benchmark that alternates the two sides in batches
// of about 150 microseconds or more, so both see the same machine state. Times are
// CPU time of the benchmark thread (bench_timer.h).
#include <benchmark/benchmark.h>

#include <cstdint>

#include "bench_timer.h"
#include "pacing_delay.h"

namespace {

double seconds_since(double start) { return thread_cpu_seconds() - start; }

// The loop the wait is compared with: the same sum in increasing order,
// with nothing keeping it from the optimiser.
double plain_harmonic(std::int32_t count) {
  double sum = 0.0;
  for (std::int64_t i = 1; i <= count; ++i) {
    sum += 1.0 / static_cast<double>(i);
  }
  return sum;
}

// Calls per timed batch: about 150 microseconds of work at ~1.3 ns a term,
// so that reading the clock (a system call, about a microsecond) weighs
// little beside it.
int batch_for(std::int64_t count) {
  const std::int64_t calls = 128000 / (count > 0 ? count : 1);
  return calls > 1 ? static_cast<int>(calls) : 1;
}

void set_ns_per_term(benchmark::State& state, double seconds, std::int64_t terms) {
  state.counters["ns_per_term"] = seconds * 1e9 / static_cast<double>(terms);
}

void BM_PacingDelay(benchmark::State& state) {
  auto count = static_cast<std::int32_t>(state.range(0));
  const auto start = thread_cpu_seconds();
  for (auto _ : state) {
    benchmark::DoNotOptimize(count);  // opaque: nothing carries over between iterations
    benchmark::DoNotOptimize(pacing_delay(count));
  }
  const double seconds = seconds_since(start);
  set_ns_per_term(state, seconds, state.iterations() * count);
}
BENCHMARK(BM_PacingDelay)->Arg(1000)->Arg(400000);

void BM_PlainHarmonic(benchmark::State& state) {
  auto count = static_cast<std::int32_t>(state.range(0));
  const auto start = thread_cpu_seconds();
  for (auto _ : state) {
    benchmark::DoNotOptimize(count);
    double sum = 0.0;
    for (std::int64_t i = 1; i <= count; ++i) {
      sum += 1.0 / static_cast<double>(i);
    }
    benchmark::DoNotOptimize(sum);
  }
  const double seconds = seconds_since(start);
  set_ns_per_term(state, seconds, state.iterations() * count);
}
BENCHMARK(BM_PlainHarmonic)->Arg(1000)->Arg(400000);

// pacing_delay and the plain loop alternately, same count, same batches.
void BM_PacingOverPlain(benchmark::State& state) {
  auto count = static_cast<std::int32_t>(state.range(0));
  const int batch = batch_for(count);
  double pacing_seconds = 0.0;
  double plain_seconds = 0.0;
  bool pacing_first = true;
  for (auto _ : state) {
    benchmark::DoNotOptimize(count);
    for (int side = 0; side < 2; ++side) {
      const bool pacing = (side == 0) == pacing_first;
      const auto start = thread_cpu_seconds();
      for (int call = 0; call < batch; ++call) {
        benchmark::DoNotOptimize(pacing ? pacing_delay(count) : plain_harmonic(count));
      }
      (pacing ? pacing_seconds : plain_seconds) += seconds_since(start);
    }
    pacing_first = !pacing_first;
  }
  const double terms = static_cast<double>(state.iterations()) * batch * count;
  state.counters["pacing_ns_per_term"] = pacing_seconds * 1e9 / terms;
  state.counters["plain_ns_per_term"] = plain_seconds * 1e9 / terms;
  state.counters["ratio"] = pacing_seconds / plain_seconds;
}
BENCHMARK(BM_PacingOverPlain)->Arg(1000)->Arg(400000);

// Two waits in a row with the same count, written as plainly as an
// optimiser could wish: a constant count, no code between the calls. If
// the calls were merged or the sum reused, two would cost as much as one.
template <std::int32_t Count>
void BM_PacingDelayTwiceOverOnce(benchmark::State& state) {
  const int batch = batch_for(Count);
  double once_seconds = 0.0;
  double twice_seconds = 0.0;
  bool once_first = true;
  for (auto _ : state) {
    for (int side = 0; side < 2; ++side) {
      const bool once = (side == 0) == once_first;
      const auto start = thread_cpu_seconds();
      if (once) {
        for (int call = 0; call < batch; ++call) {
          const double first = pacing_delay(Count);
          benchmark::DoNotOptimize(first);
        }
        once_seconds += seconds_since(start);
      } else {
        for (int call = 0; call < batch; ++call) {
          const double first = pacing_delay(Count);
          const double second = pacing_delay(Count);
          benchmark::DoNotOptimize(first);
          benchmark::DoNotOptimize(second);
        }
        twice_seconds += seconds_since(start);
      }
    }
    once_first = !once_first;
  }
  const double calls = static_cast<double>(state.iterations()) * batch;
  state.counters["once_ns_per_term"] = once_seconds * 1e9 / (calls * Count);
  state.counters["twice_over_once"] = twice_seconds / once_seconds;
}
BENCHMARK_TEMPLATE(BM_PacingDelayTwiceOverOnce, 1000);
BENCHMARK_TEMPLATE(BM_PacingDelayTwiceOverOnce, 400000);

// The same through pace, the engine's call after every pulse: delay units,
// 1000 terms each, and the total it folds the sum into.
template <std::int32_t DelayUnits>
void BM_PaceTwiceOverOnce(benchmark::State& state) {
  const int batch = batch_for(std::int64_t{DelayUnits} * 1000);
  double once_seconds = 0.0;
  double twice_seconds = 0.0;
  double total = 0.0;
  bool once_first = true;
  for (auto _ : state) {
    for (int side = 0; side < 2; ++side) {
      const bool once = (side == 0) == once_first;
      const auto start = thread_cpu_seconds();
      if (once) {
        for (int call = 0; call < batch; ++call) {
          pace(total, DelayUnits);
        }
        once_seconds += seconds_since(start);
      } else {
        for (int call = 0; call < batch; ++call) {
          pace(total, DelayUnits);
          pace(total, DelayUnits);
        }
        twice_seconds += seconds_since(start);
      }
    }
    once_first = !once_first;
  }
  benchmark::DoNotOptimize(total);
  const double terms = static_cast<double>(state.iterations()) * batch * DelayUnits * 1000.0;
  state.counters["once_ns_per_term"] = once_seconds * 1e9 / terms;
  state.counters["twice_over_once"] = twice_seconds / once_seconds;
}
BENCHMARK_TEMPLATE(BM_PaceTwiceOverOnce, 1);
BENCHMARK_TEMPLATE(BM_PaceTwiceOverOnce, 400);

}  // namespace

BENCHMARK_MAIN();
