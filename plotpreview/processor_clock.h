// The clock the preview times its measurements with.
//
// Where the system counts each thread's processor time finely (POSIX
// systems, to the nanosecond), it is that time: a figure that leaves out
// the moments other programs had the processor, so a busy machine does not
// lengthen it. Windows counts a thread's time only in clock ticks of some
// 15.6 ms, too coarse for slices of a millisecond: there it is the
// monotonic clock, and the measurement's fastest slice stands for a slice
// no other program interrupted.
#pragma once

// Seconds from an unspecified origin.
double processor_clock_seconds();

// True where processor_clock_seconds is the thread's processor time.
bool processor_clock_is_thread_time();
