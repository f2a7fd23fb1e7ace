// The wait on the monotonic clock never returns before its time.
#include <gtest/gtest.h>

#include <cstdint>

#include "system_wait.h"

namespace {

TEST(SystemWait, NeverReturnsBeforeTheTime) {
  // Past, within the spin, and far enough ahead to sleep first.
  const std::int64_t ahead_ns[] = {-1'000'000, 0, 50'000, 3'000'000};
  for (const std::int64_t ahead : ahead_ns) {
    const std::int64_t due = monotonic_now_ns() + ahead;
    wait_until_ns(due);
    EXPECT_GE(monotonic_now_ns(), due) << ahead << " ns ahead";
  }
}

TEST(SystemWait, TheClockNeverGoesBack) {
  std::int64_t last = monotonic_now_ns();
  for (int k = 0; k < 100000; ++k) {
    const std::int64_t now = monotonic_now_ns();
    ASSERT_GE(now, last);
    last = now;
  }
}

}  // namespace
