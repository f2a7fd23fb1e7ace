// How long one wait after a pulse takes on this machine, measured.
//
// The wait is a busy computation (pacing_delay.h): its length follows the
// processor, not a clock, so the only way to know it is to run it. The
// measurement calls the same pace() the plotters call, at the run's own
// delay, for a bounded time. A wait too long to run even once in that time
// is measured at a shorter count and scaled: its cost grows linearly with
// the count of terms.
#pragma once

#include <cstdint>

struct pace_timing {
  double seconds_per_pace = 0.0;
  std::int32_t measured_units = 0;  // the delay actually run; below the
                                    // run's when the figure was scaled
};

// Longest delay measured as it is: 2000 units, 2 million terms, some 2.5
// ms a wait here, so that each of the measurement's slices holds a wait.
inline constexpr std::int32_t longest_measured_units = 2000;

// Runs pace(delay_units) again and again for about budget_seconds and
// gives the time of one call.
pace_timing measure_pace(std::int32_t delay_units, double budget_seconds);
