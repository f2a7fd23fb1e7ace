// The machine's calendar clock and local-time conversion: the platform
// code of the run clock.
#include <ctime>

#include "run_clock.h"

// The stamps of a run after January 2038 need a 64-bit time_t, which 32-bit
// builds ask for (cmake/calendar_time.cmake).
static_assert(sizeof(std::time_t) == 8, "calendar time must be a 64-bit count of seconds");

namespace {

bool read_system_clock(std::int64_t& seconds) {
  const std::time_t now = std::time(nullptr);
  if (now == static_cast<std::time_t>(-1)) {
    return false;
  }
  seconds = static_cast<std::int64_t>(now);
  return true;
}

bool convert_to_local(std::int64_t seconds, local_time& local) {
  const auto time = static_cast<std::time_t>(seconds);
  if (static_cast<std::int64_t>(time) != seconds) {
    return false;
  }
  std::tm broken_down{};
#if defined(_WIN32)
  if (localtime_s(&broken_down, &time) != 0) {
    return false;
  }
#else
  if (localtime_r(&time, &broken_down) == nullptr) {
    return false;
  }
#endif
  local.year = std::int64_t{broken_down.tm_year} + 1900;
  local.month = broken_down.tm_mon + 1;
  local.day = broken_down.tm_mday;
  local.hour = broken_down.tm_hour;
  local.minute = broken_down.tm_min;
  local.second = broken_down.tm_sec;
  return true;
}

}  // namespace

clock_source system_clock_source() { return {read_system_clock, convert_to_local}; }
