// Pacing: the motors are paced by computation alone. After every step
// pulse the engine waits by summing the harmonic series over 1000 terms per
// delay unit; every result is folded into the run's pacing total, which is
// printed at the end of a completed run.
#pragma once

#include <cstdint>

// Largest delay, in units, whose count of terms (units x 1000) fits in 32
// bits; the run refuses delays beyond it.
inline constexpr std::int32_t max_delay_units = 2147483;

// One wait: 1/1 + 1/2 + ... + 1/count, added in increasing order, each step
// rounded to double; +0.0 for a count of zero or less.
double pacing_delay(std::int32_t count);

// One wait after one pulse: r = pacing_delay(delay_units x 1000), then the
// total becomes (r + total) + r, two roundings. |delay_units| must not
// exceed max_delay_units.
void pace(double& pacing_total, std::int32_t delay_units);

// "\n%12.5f\n"
void print_pacing_total(double pacing_total);
