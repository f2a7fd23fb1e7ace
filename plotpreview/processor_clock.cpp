// The one platform-dependent piece of the preview (processor_clock.h).
#include "processor_clock.h"

#if defined(_WIN32)
#include <chrono>
#else
#include <time.h>
#endif

#if defined(_WIN32)

double processor_clock_seconds() {
  // The steady clock is never set back, so a later reading is not smaller.
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

bool processor_clock_is_thread_time() { return false; }

#else

// Only the calling thread's time is counted, so both readings of a measurement have to be taken on
// the same thread.
double processor_clock_seconds() {
  timespec now{};
  ::clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

bool processor_clock_is_thread_time() { return true; }

#endif
