// When each pulse is due on the clock, and what a late pulse does to the
// ones after it.
//
// The plan gives every pulse a time from the start of the run; the
// schedule places plan time 0 on the monotonic clock. When the system
// keeps the run from the processor, a pulse comes late. Making the next
// pulses early to catch up would squeeze their gaps below the plan's, and
// the plan's gaps are what the limits allow, so a late pulse moves the
// whole schedule later by its lateness instead: every gap after it is the
// planned one, counted from when the pulse was made.
#pragma once

#include <cstdint>

struct pulse_schedule {
  std::int64_t origin_ns = 0;   // where plan time 0 falls on the clock
  std::int64_t shifted_ns = 0;  // how much later than at the start, from late pulses
};

// The clock time at which a pulse of the given plan time is due.
std::int64_t due_ns(const pulse_schedule& schedule, double plan_s);

// A pulse of plan time plan_s was made at made_ns (when the wait for it
// ended, just before its writes). If that was after its due time, the
// schedule moves later by the difference; it never moves earlier.
void pulse_made(pulse_schedule& schedule, double plan_s, std::int64_t made_ns);
