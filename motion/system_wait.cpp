// The monotonic clock and the wait until a time on it, for Linux and for
// Windows.
#include "system_wait.h"

#if defined(_WIN32)

#include <windows.h>

#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

namespace {

// A waitable timer of high resolution where the system has one (Windows 10
// from 1803), else an ordinary one, which fires on the system's timer tick
// (up to 15.6 ms late): the spin before the time is as long as the timer
// may be late.
struct wait_timer {
  HANDLE handle = nullptr;
  std::int64_t spin_ns = 0;
};

wait_timer make_timer() {
  HANDLE precise = CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION,
                                          TIMER_ALL_ACCESS);
  if (precise != nullptr) {
    return {precise, 1'000'000};
  }
  return {CreateWaitableTimerW(nullptr, TRUE, nullptr), 16'000'000};
}

}  // namespace

std::int64_t monotonic_now_ns() {
  static const std::int64_t frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return static_cast<std::int64_t>(f.QuadPart);
  }();
  LARGE_INTEGER count;
  QueryPerformanceCounter(&count);
  // Whole seconds and the rest apart, so that the product cannot overflow.
  const std::int64_t ticks = count.QuadPart;
  return ticks / frequency * 1'000'000'000 + ticks % frequency * 1'000'000'000 / frequency;
}

void wait_until_ns(std::int64_t due_ns) {
  static const wait_timer timer = make_timer();
  const std::int64_t sleep_ns = due_ns - timer.spin_ns - monotonic_now_ns();
  if (sleep_ns > 0) {
    LARGE_INTEGER relative;
    relative.QuadPart = -(sleep_ns / 100);  // in units of 100 ns; negative: from now
    if (timer.handle != nullptr && SetWaitableTimer(timer.handle, &relative, 0, nullptr, nullptr, FALSE)) {
      WaitForSingleObject(timer.handle, INFINITE);
    } else {
      Sleep(static_cast<DWORD>(sleep_ns / 1'000'000));
    }
  }
  while (monotonic_now_ns() < due_ns) {
  }
}

#else

#include <cerrno>
#include <ctime>

namespace {

// How long before the time the sleep ends: more than a sleeping thread
// usually takes to run again on an idle machine.
constexpr std::int64_t spin_ns = 200'000;

}  // namespace

std::int64_t monotonic_now_ns() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

void wait_until_ns(std::int64_t due_ns) {
  const std::int64_t wake_ns = due_ns - spin_ns;
  if (monotonic_now_ns() < wake_ns) {
    timespec wake{};
    wake.tv_sec = static_cast<std::time_t>(wake_ns / 1'000'000'000);
    wake.tv_nsec = static_cast<long>(wake_ns % 1'000'000'000);
    // An absolute time: a signal that cuts the sleep short lets it resume
    // towards the same time.
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &wake, nullptr) == EINTR) {
    }
  }
  while (monotonic_now_ns() < due_ns) {
  }
}

#endif
