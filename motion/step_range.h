// The range of steps the stepping rules can count, and the one check of it
// that both rules' refusals go through.
#pragma once

#include <cmath>

// Longest segment the plotters' engine steps: its whole-step count must fit
// 32 bits.
inline constexpr double max_segment_steps = 2147483647.0;

// Farthest whole-step position, either way, the exact rule may reach: one
// step inside the signed 32-bit range, for the rounding of the chord ends.
inline constexpr double max_exact_steps = 2147483646.0;

// True when steps (a length or a position) lies within limit either way;
// false for a NaN, which no rule can step.
inline bool within_step_range(double steps, double limit) { return std::fabs(steps) <= limit; }
