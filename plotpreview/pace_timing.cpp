// The wait after a pulse, measured on this machine.
#include "pace_timing.h"

#include <algorithm>
#include <array>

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
  std::array<double, pace_slices> per_call{};
  double total = 0.0;
  for (double& figure : per_call) {
    std::int64_t calls = 0;
    std::int64_t batch = 1;
    const double start = processor_clock_seconds();
    double spent = 0.0;
    while (batch > 0) {
      for (std::int64_t i = 0; i < batch; ++i) {
        pace(total, timing.measured_units);
      }
      calls += batch;
      spent = processor_clock_seconds() - start;
      // The calls that fit in the rest of the slice, at most twice the
      // last batch, so that short waits need few clock reads; twice the
      // batch while the clock has not moved.
      const double fitting =
          spent > 0.0 ? (slice_budget - spent) / (spent / static_cast<double>(calls))
                      : 2.0 * static_cast<double>(batch);
      batch = fitting < 1.0 ? 0
                            : static_cast<std::int64_t>(
                                  std::min(2.0 * static_cast<double>(batch), fitting));
    }
    figure = spent / static_cast<double>(calls);
  }
  kept_total = total;
  std::sort(per_call.begin(), per_call.end());
  const double counted = processor_clock_is_thread_time()
                             ? (per_call[pace_slices / 2 - 1] + per_call[pace_slices / 2]) / 2.0
                             : per_call[0];
  timing.seconds_per_pace =
      timing.measured_units == delay_units
          ? counted
          : counted * (static_cast<double>(delay_units) / timing.measured_units);
  return timing;
}
