// A run's estimated duration: its waits, its board calls and its figure's pauses.
#include "duration_estimate.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>

duration_estimate estimate_duration(const run_counts& counts, double seconds_per_pace_x,
                                    double seconds_per_pace_y, double seconds_per_call) {
  duration_estimate estimate;
  // The axes are summed apart because their waits can differ: 1000 x pulses at 1 ms and 500 y
  // pulses at 2 ms make 2 s.
  estimate.pacing_seconds = static_cast<double>(counts.x_pulses) * seconds_per_pace_x +
                            static_cast<double>(counts.y_pulses) * seconds_per_pace_y;
  estimate.call_seconds = static_cast<double>(counts.board_calls) * seconds_per_call;
  estimate.dwell_seconds = counts.dwell_seconds;
  estimate.total_seconds = estimate.pacing_seconds + estimate.call_seconds + estimate.dwell_seconds;
  return estimate;
}

std::string clock_text(double seconds) {
  // Rounding comes before the split, so 59.6 s reads 0:01:00 and not 0:00:60.
  const auto whole = static_cast<std::int64_t>(std::llround(seconds));
  char text[48];
  // 3725 s gives 1:02:05; the hours are neither padded nor wrapped at 24.
  std::snprintf(text, sizeof text, "%" PRId64 ":%02d:%02d", whole / 3600,
                static_cast<int>(whole / 60 % 60), static_cast<int>(whole % 60));
  return text;
}
