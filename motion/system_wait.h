// The system's monotonic clock and a wait until a time on it: the platform
// code under planned pulse times.
//
// A wait sleeps, leaving the processor to others, until shortly before the
// time, then spins on the clock for the rest: a sleep alone wakes late by
// the system's timer slack, a spin alone holds a core through every dwell.
#pragma once

#include <cstdint>

// Nanoseconds on the monotonic clock, from a start of the system's choosing;
// never goes back.
std::int64_t monotonic_now_ns();

// Returns once the monotonic clock has reached due_ns, and never before; at
// once for a time already past.
void wait_until_ns(std::int64_t due_ns);
