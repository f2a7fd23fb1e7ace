// The pacing wait's sum and how each wait is folded into the total.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>

#include "pacing_delay.h"

TEST(PacingDelay, SumsTheHarmonicSeriesInIncreasingOrder) {
  EXPECT_EQ(pacing_delay(0), 0.0);
  EXPECT_FALSE(std::signbit(pacing_delay(0)));
  EXPECT_EQ(pacing_delay(-5), 0.0);
  EXPECT_EQ(pacing_delay(1), 1.0);
  EXPECT_EQ(pacing_delay(2), 1.5);
  EXPECT_EQ(pacing_delay(3), 1.5 + 1.0 / 3.0);

  volatile double ascending = 0.0;  // volatile: one rounding per operation
  volatile double descending = 0.0;
  for (int i = 1; i <= 1000; ++i) {
    ascending = ascending + 1.0 / i;
  }
  for (int i = 1000; i >= 1; --i) {
    descending = descending + 1.0 / i;
  }
  ASSERT_NE(ascending, descending) << "the order of the sum must be observable";
  EXPECT_EQ(pacing_delay(1000), ascending);
}

TEST(Pace, AddsEachWaitTwiceInTwoRoundings) {
  // A delay of 400 units sums 400000 terms, about ln(400000) + 0.577 = 13.476.
  const double r = pacing_delay(400 * 1000);
  EXPECT_GT(r, 13.47);
  EXPECT_LT(r, 13.48);

  double total = 0.0;
  pace(total, 400);
  EXPECT_EQ(total, (r + 0.0) + r);

  // From a total where adding 2r at once would round differently.
  double rule = 1e6 + 0.1;
  const double start = rule;
  pace(rule, 400);
  EXPECT_EQ(rule, (r + start) + r);

  // Zero and negative delays have an empty sum, so the total keeps its exact value.
  double unchanged = 5.25;
  pace(unchanged, 0);
  pace(unchanged, -400);
  EXPECT_EQ(unchanged, 5.25);
}
