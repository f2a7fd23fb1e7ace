// The wait itself, kept in a file of its own and out of the optimiser's view
// of its callers: every pulse of one axis passes the same count, and an
// optimiser that saw a pure function called again with the same argument
// could reuse the first sum instead of waiting again. Three guards keep each
// call real work, at every optimisation level and with link-time
// optimisation: the function is never inlined (nor analysed across calls,
// where the compiler offers that), and each sum is stored to a volatile
// location, a side effect that can be neither dropped nor merged.
#include "pacing_delay.h"

#include <cstdio>

namespace {
volatile double last_wait_sum = 0.0;
}

#if defined(__GNUC__) && !defined(__clang__)
#define PACING_OPAQUE __attribute__((noinline, noipa))
#elif defined(__GNUC__)
#define PACING_OPAQUE __attribute__((noinline))
#elif defined(_MSC_VER)
#define PACING_OPAQUE __declspec(noinline)
#else
#define PACING_OPAQUE
#endif

PACING_OPAQUE double pacing_delay(std::int32_t count) {
  double sum = 0.0;
  // A 64-bit counter steps past a count of 2^31 - 1 without overflow.
  for (std::int64_t i = 1; i <= count; ++i) {
    sum = sum + 1.0 / static_cast<double>(i);
  }
  last_wait_sum = sum;
  return sum;
}

void pace(double& pacing_total, std::int32_t delay_units) {
  const double r = pacing_delay(delay_units * pacing_terms_per_unit);
  pacing_total = (r + pacing_total) + r;
}

void print_pacing_total(double pacing_total) { std::printf("\n%12.5f\n", pacing_total); }
