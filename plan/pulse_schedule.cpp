// The schedule's rule for late pulses.
#include "pulse_schedule.h"

#include <cmath>

std::int64_t due_ns(const pulse_schedule& schedule, double plan_s) {
  return schedule.origin_ns + std::llround(plan_s * 1e9);
}

void pulse_made(pulse_schedule& schedule, double plan_s, std::int64_t made_ns) {
  const std::int64_t late_ns = made_ns - due_ns(schedule, plan_s);
  if (late_ns > 0) {
    // With the origin at 1000, a pulse due at 1500 but made at 1800 moves the origin to 1300;
    // later pulses follow.
    schedule.origin_ns += late_ns;
    schedule.shifted_ns += late_ns;
  }
}
