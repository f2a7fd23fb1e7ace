// The clock of the in-process benchmarks' own counters: CPU time of the
// calling thread. On an idle machine it equals wall time for this
// single-threaded work; on a busy one it leaves out the time the thread
// waited for a core, which would otherwise land on whichever side of a
// comparison was running.
#pragma once

#include <time.h>

inline double thread_cpu_seconds() {
  timespec now{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}
