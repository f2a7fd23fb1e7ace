// The estimated duration of a run: its waits plus its board calls, plus
// the pauses its figure asks for (a G-code program's dwells).
//
// A plotter's walk spends its time in the waits after the pulses (one per
// pulse, of the pulsed axis's delay) and in the board calls (two per pulse,
// two per segment, and the fixed ones around the walk). The engine's own
// arithmetic between them is a few nanoseconds a pulse and left out.
#pragma once

#include <cstdint>
#include <string>

// The time of one cbDBitOut on the simulated board with its log off (a
// store into a mapped page and its checks): bench/estimate_bench,
// simulated_board_call, median of 5 repetitions, 2.92 ns, on the machine of
// the README's Benchmarks section (4.8 ns in its slower state). The real
// board's calls take far longer: --call-time gives them.
inline constexpr double simulated_board_call_seconds = 2.9e-9;

struct run_counts {
  std::int64_t x_pulses = 0;
  std::int64_t y_pulses = 0;
  std::int64_t board_calls = 0;
  double dwell_seconds = 0.0;
};

struct duration_estimate {
  double pacing_seconds = 0.0;
  double call_seconds = 0.0;
  double dwell_seconds = 0.0;
  double total_seconds = 0.0;
};

duration_estimate estimate_duration(const run_counts& counts, double seconds_per_pace_x,
                                    double seconds_per_pace_y, double seconds_per_call);

// "h:mm:ss", rounded to the nearest second; hours as many as it takes.
std::string clock_text(double seconds);
