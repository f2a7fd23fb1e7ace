// The one way a fuzz property fails: a message on standard error, then
// abort(), which libFuzzer reports as a crash and saves the input for.
#pragma once

#include <cstdio>
#include <cstdlib>

[[noreturn]] inline void fuzz_property_failed(const char* file, int line, const char* condition,
                                              const char* what) {
  std::fprintf(stderr, "\n%s:%d: property failed: %s\n  (%s)\n", file, line, what, condition);
  std::fflush(stderr);
  std::abort();
}

#define FUZZ_CHECK(condition, what)                                    \
  do {                                                                 \
    if (!(condition)) {                                                \
      fuzz_property_failed(__FILE__, __LINE__, #condition, (what));    \
    }                                                                  \
  } while (0)

#include <cstdint>
#include <cstring>

// Doubles compared as stored: NaN payloads and the sign of zero count.
inline bool same_bits(double a, double b) {
  std::uint64_t x = 0;
  std::uint64_t y = 0;
  std::memcpy(&x, &a, sizeof x);
  std::memcpy(&y, &b, sizeof y);
  return x == y;
}
