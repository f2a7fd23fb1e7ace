// How long one wait after a pulse takes on this machine, measured.
//
// The wait is a busy computation (pacing_delay.h): its length follows the
// processor, not a clock, so the only way to know it is to run it. The
// measurement calls the same pace() the plotters call, at the run's own
// delay, for a bounded time, and times it with processor_clock.h. A wait
// too long to run several times in that time is measured at a shorter count
// and scaled: its cost grows linearly with the count of terms.
//
// The figure is the wait's length when no other program competes for the
// processor: a busy machine lengthens the real run, not the figure.
#pragma once

#include <cstdint>

struct pace_timing {
  double seconds_per_pace = 0.0;
  std::int32_t measured_units = 0;  // the delay actually run; below the
                                    // run's when the figure was scaled
};

// Longest delay measured as it is: 1000 units, a million terms, some 1.2
// ms a wait here, so that a slice of the measurement holds about one wait.
inline constexpr std::int32_t longest_measured_units = 1000;

// The measurement is cut into this many slices, each giving one figure.
// Where the clock is the thread's processor time, their median counts: a
// slice in which another program had the processor is barely slower, and
// the median leaves out slices whose time the system counted badly either
// way (a core taken by the host of a virtual machine, say). Where it is
// the monotonic clock, the fastest counts: a slice another program
// interrupted is slower, never faster.
inline constexpr int pace_slices = 12;

// Runs pace(delay_units) again and again for about budget_seconds of the
// processor clock and gives the time of one call.
pace_timing measure_pace(std::int32_t delay_units, double budget_seconds);
