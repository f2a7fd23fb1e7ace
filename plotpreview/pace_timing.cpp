#include "pace_timing.h"

#include <algorithm>
#include <array>
#include <chrono>

#include "pacing_delay.h"

namespace {

using steady = std::chrono::steady_clock;

double seconds_since(steady::time_point start) {
  return std::chrono::duration<double>(steady::now() - start).count();
}

// The printed total makes the sums observable, so the compiler keeps them.
volatile double kept_total = 0.0;

}  // namespace

pace_timing measure_pace(std::int32_t delay_units, double budget_seconds) {
  pace_timing timing;
  // A delay of 0 or below waits for nothing: only the call is measured.
  timing.measured_units =
      delay_units > longest_measured_units ? longest_measured_units : delay_units;
  // The budget is cut into slices, each giving one figure; their median
  // leaves out a slice in which another program had the processor.
  constexpr int slices = 5;
  std::array<double, slices> per_call{};
  double total = 0.0;
  for (double& figure : per_call) {
    std::int64_t calls = 0;
    std::int64_t batch = 1;
    const steady::time_point start = steady::now();
    double spent = 0.0;
    for (;;) {
      for (std::int64_t i = 0; i < batch; ++i) {
        pace(total, timing.measured_units);
      }
      calls += batch;
      spent = seconds_since(start);
      // Batches double, so short waits need few clock reads; the next one
      // is run only if it fits in what is left of the slice.
      const double next = 2.0 * static_cast<double>(batch) * (spent / static_cast<double>(calls));
      if (spent + next > budget_seconds / slices) {
        break;
      }
      batch *= 2;
    }
    figure = spent / static_cast<double>(calls);
  }
  kept_total = total;
  std::sort(per_call.begin(), per_call.end());
  const double median = per_call[slices / 2];
  timing.seconds_per_pace =
      timing.measured_units == delay_units
          ? median
          : median * (static_cast<double>(delay_units) / timing.measured_units);
  return timing;
}
