#include "pace_timing.h"

#include <algorithm>
#include <limits>

#include "pacing_delay.h"
#include "processor_clock.h"

namespace {

// The printed total makes the sums observable, so the compiler keeps them.
volatile double kept_total = 0.0;

}  // namespace

pace_timing measure_pace(std::int32_t delay_units, double budget_seconds) {
  pace_timing timing;
  // A delay of 0 or below waits for nothing: only the call is measured.
  timing.measured_units = std::min(delay_units, longest_measured_units);
  const double slice_budget = budget_seconds / pace_slices;
  double fastest = std::numeric_limits<double>::infinity();
  double total = 0.0;
  for (int slice = 0; slice < pace_slices; ++slice) {
    std::int64_t calls = 0;
    std::int64_t batch = 1;
    const double start = processor_clock_seconds();
    double spent = 0.0;
    for (;;) {
      for (std::int64_t i = 0; i < batch; ++i) {
        pace(total, timing.measured_units);
      }
      calls += batch;
      spent = processor_clock_seconds() - start;
      // Batches double, so short waits need few clock reads; the next one
      // is run only if it fits in what is left of the slice.
      const double next = 2.0 * static_cast<double>(batch) * (spent / static_cast<double>(calls));
      if (spent + next > slice_budget) {
        break;
      }
      batch *= 2;
    }
    fastest = std::min(fastest, spent / static_cast<double>(calls));
  }
  kept_total = total;
  timing.seconds_per_pace =
      timing.measured_units == delay_units
          ? fastest
          : fastest * (static_cast<double>(delay_units) / timing.measured_units);
  return timing;
}
