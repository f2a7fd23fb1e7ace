// A late pulse moves the schedule later instead of squeezing the gaps
// after it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "pulse_schedule.h"

namespace {

TEST(PulseSchedule, LatePulsesShiftTheRestAndEarlyOnesDoNot) {
  struct run_case {
    const char* name;
    std::vector<std::int64_t> made_after_due_ns;  // per pulse; negative: early
    std::vector<std::int64_t> due_from_start_ns;  // when each pulse falls due
    std::int64_t shifted_ns;
  };
  // Four pulses planned 1 ms apart, the schedule starting at 5 s.
  const double plan_s[] = {0.0, 1e-3, 2e-3, 3e-3};
  const run_case runs[] = {
      {"on time", {0, 0, 0, 0}, {0, 1'000'000, 2'000'000, 3'000'000}, 0},
      {"one late, then one early", {0, 300'000, 0, -50'000}, {0, 1'000'000, 2'300'000, 3'300'000}, 300'000},
      {"lateness adds up", {100'000, 0, 200'000, 0}, {0, 1'100'000, 2'100'000, 3'300'000}, 300'000},
      {"late by less than a nanosecond's rounding", {1, 0, 0, 0}, {0, 1'000'001, 2'000'001, 3'000'001}, 1},
  };
  constexpr std::int64_t start_ns = 5'000'000'000;
  for (const run_case& run : runs) {
    SCOPED_TRACE(run.name);
    pulse_schedule schedule{start_ns};
    for (std::size_t k = 0; k < std::size(plan_s); ++k) {
      const std::int64_t due = due_ns(schedule, plan_s[k]);
      EXPECT_EQ(due - start_ns, run.due_from_start_ns[k]) << "pulse " << k;
      const std::int64_t made = due + run.made_after_due_ns[k];
      pulse_made(schedule, plan_s[k], made);
      if (k + 1 < std::size(plan_s)) {
        // The next pulse is never due sooner after this one was made than
        // the plan spaces them.
        EXPECT_GE(due_ns(schedule, plan_s[k + 1]) - made, std::llround((plan_s[k + 1] - plan_s[k]) * 1e9));
      }
    }
    EXPECT_EQ(schedule.shifted_ns, run.shifted_ns);
  }
}

}  // namespace
