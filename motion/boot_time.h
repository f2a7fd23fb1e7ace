// When the system was last started, so that a resumption can tell a run
// killed since this start, whose mapped pages the system kept, from one
// that a power cut or a restart ended, whose pages are lost. The platform
// code of it.
#pragma once

#include <cstdint>

// Seconds since 1970 in UTC; 0 when the system does not tell. The figure
// moves by a second or so as the clock is adjusted: compare it with a
// margin (same_boot).
std::int64_t system_boot_time();

inline bool same_boot(std::int64_t a, std::int64_t b) {
  constexpr std::int64_t margin_seconds = 120;
  return a == 0 || b == 0 || (a > b ? a - b : b - a) <= margin_seconds;
}
