// Pacing: the motors are paced by computation alone. After every step
// pulse the stepping rule waits by summing the harmonic series over
// pacing_terms_per_unit terms per delay unit; every result is folded into
// the run's pacing total, which is printed at the end of a completed run.
#pragma once

#include <cstdint>

// Terms of the harmonic series summed for one delay unit.
inline constexpr std::int32_t pacing_terms_per_unit = 1000;

// Largest delay, in units, whose count of terms fits in 32 bits (2147483);
// the run refuses delays beyond it.
inline constexpr std::int32_t max_delay_units = 2147483647 / pacing_terms_per_unit;

// One wait: 1/1 + 1/2 + ... + 1/count, added in increasing order, each step
// rounded to double; +0.0 for a count of zero or less.
double pacing_delay(std::int32_t count);

// One wait after one pulse: r = pacing_delay(delay_units x
// pacing_terms_per_unit), then the total becomes (r + total) + r, two
// roundings. |delay_units| must not exceed max_delay_units.
void pace(double& pacing_total, std::int32_t delay_units);

// "\n%12.5f\n"
void print_pacing_total(double pacing_total);
