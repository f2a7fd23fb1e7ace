// The speed plan: a program of a million moves planned, its time and the
// heap it needs per move; and the time of a pulse from its distance.
//
// The moves are made here as a walk hands them over, one at a time with
// nothing kept but the draft: rounds of a long line, three short zig-zag
// lines, a quarter arc, and every 1000 moves a stand (a lift change). The
// heap is counted by this program's own operator new: the peak of bytes
// held while planning (as malloc sized the blocks), over the moves.
//
// Benchmarks:
//   plan_moves/MOVES   add_move for each, then finish_plan: ns_per_move (thread CPU time),
//                      peak_heap_bytes_per_move, kept_bytes_per_move (the
//                      finished plan's capacity), bytes of one record
//   time_at_pulses     time_at over 1000 pulses spread evenly along a move:
//                      pulses_per_s
//   wait_lateness/GAP_US  wait_until_ns for 2000 times GAP_US apart on the
//                      pulse schedule: how late each wait returned, median,
//                      99th percentile and largest, in ns; and how far the
//                      schedule shifted in all
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <malloc.h>
#include <new>
#include <numbers>
#include <vector>

#include "bench_timer.h"
#include "motion_planner.h"
#include "move_timing.h"
#include "pulse_schedule.h"
#include "system_wait.h"

namespace {

std::atomic<long long> heap_bytes{0};
std::atomic<long long> heap_peak{0};

void count_allocation(long long bytes) {
  const long long now = heap_bytes += bytes;
  long long peak = heap_peak.load();
  while (now > peak && !heap_peak.compare_exchange_weak(peak, now)) {
  }
}

}  // namespace

// Every allocation of the program passes here, counted at the size malloc
// gave it, which delete takes off again.
void* operator new(std::size_t bytes) {
  void* block = std::malloc(bytes);
  if (block == nullptr) {
    throw std::bad_alloc();
  }
  count_allocation(static_cast<long long>(malloc_usable_size(block)));
  return block;
}

// GCC takes the free below for one of new's blocks; it is malloc's, since
// the operator new above is this program's.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* block) noexcept {
  heap_bytes -= static_cast<long long>(malloc_usable_size(block));
  std::free(block);
}
#pragma GCC diagnostic pop

void operator delete(void* pointer, std::size_t) noexcept { operator delete(pointer); }

namespace {

constexpr motion_limits bench_limits{200, 150, 1000, 600, 0.02, 80, 40, 2e-6};

plan_request move_number(long k) {
  constexpr double pi = std::numbers::pi;
  plan_request move;
  move.line = static_cast<std::int32_t>(k + 1);
  move.speed_mm_s = 120.0;
  move.rest_before = k % 1000 == 0;
  switch (k % 5) {
    case 0:
      move.length_mm = 40.0;
      move.start = move.end = {1.0, 0.0};
      break;
    case 1:
    case 3:
      move.length_mm = 0.5;
      move.start = move.end = {std::sqrt(0.5), std::sqrt(0.5)};
      break;
    case 2:
      move.length_mm = 0.5;
      move.start = move.end = {std::sqrt(0.5), -std::sqrt(0.5)};
      break;
    default:
      move.length_mm = 5.0 * pi / 2.0;  // a quarter turn of radius 5, anticlockwise
      move.start = {0.0, 1.0};
      move.end = {-1.0, 0.0};
      move.arc_radius_mm = 5.0;
      break;
  }
  return move;
}

void plan_moves(benchmark::State& state) {
  const long moves = state.range(0);
  double kept = 0.0;
  long long peak = 0;
  double seconds = 0.0;
  for (auto _ : state) {
    const double started = thread_cpu_seconds();
    const long long before = heap_bytes.load();
    heap_peak = before;
    plan_draft draft = start_plan(bench_limits);
    draft.plan.moves.reserve(static_cast<std::size_t>(moves));  // the walk knows the count
    for (long k = 0; k < moves; ++k) {
      add_move(draft, move_number(k));
    }
    const motion_plan plan = finish_plan(std::move(draft));
    benchmark::DoNotOptimize(plan.duration_s);
    seconds += thread_cpu_seconds() - started;
    peak = heap_peak.load() - before;
    kept = static_cast<double>(plan.moves.capacity() * sizeof(planned_move));
  }
  state.counters["ns_per_move"] =
      seconds * 1e9 / static_cast<double>(moves) / static_cast<double>(state.iterations());
  state.counters["peak_heap_bytes_per_move"] = static_cast<double>(peak) / static_cast<double>(moves);
  state.counters["kept_bytes_per_move"] = kept / static_cast<double>(moves);
  state.counters["record_bytes"] = static_cast<double>(planned_move_bytes);
}

void time_at_pulses(benchmark::State& state) {
  const planned_move move{40.0, 5.0, 120.0, 10.0, 1000.0, 0.0, 1};
  constexpr int pulses = 1000;
  for (auto _ : state) {
    for (int k = 1; k <= pulses; ++k) {
      benchmark::DoNotOptimize(time_at(move, move.length_mm * k / pulses));
    }
  }
  state.counters["pulses_per_s"] =
      benchmark::Counter(pulses, benchmark::Counter::kIsIterationInvariantRate);
}

void wait_lateness(benchmark::State& state) {
  const double gap_s = static_cast<double>(state.range(0)) * 1e-6;
  constexpr int waits = 2000;
  std::vector<std::int64_t> late_ns(waits);
  pulse_schedule schedule;
  for (auto _ : state) {
    schedule = {monotonic_now_ns() + 1'000'000};
    for (int k = 0; k < waits; ++k) {
      const double plan_s = gap_s * k;
      const std::int64_t due = due_ns(schedule, plan_s);
      wait_until_ns(due);
      const std::int64_t made = monotonic_now_ns();
      late_ns[k] = made - due;
      pulse_made(schedule, plan_s, made);
    }
  }
  std::sort(late_ns.begin(), late_ns.end());
  state.counters["late_median_ns"] = static_cast<double>(late_ns[waits / 2]);
  state.counters["late_p99_ns"] = static_cast<double>(late_ns[waits * 99 / 100]);
  state.counters["late_max_ns"] = static_cast<double>(late_ns.back());
  state.counters["shifted_us"] = static_cast<double>(schedule.shifted_ns) * 1e-3;
}

}  // namespace

BENCHMARK(plan_moves)->Arg(1'000'000)->Unit(benchmark::kMillisecond);
BENCHMARK(time_at_pulses);
BENCHMARK(wait_lateness)->Arg(50)->Arg(1000)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
