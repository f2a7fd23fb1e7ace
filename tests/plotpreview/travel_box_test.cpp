// The travel box from the command line, and the whole steps it allows.
#include <gtest/gtest.h>

#include <string>

#include "axis_scale.h"
#include "duration_estimate.h"
#include "travel_box.h"

namespace {

TEST(TravelBox, ParsesFourFiniteNumbersInOrder) {
  const auto box = parse_travel_box("-10,20.5,-3e1,+4");
  ASSERT_TRUE(box);
  EXPECT_EQ(box->x_min, -10.0);
  EXPECT_EQ(box->x_max, 20.5);
  EXPECT_EQ(box->y_min, -30.0);
  EXPECT_EQ(box->y_max, 4.0);
  EXPECT_TRUE(parse_travel_box("0,0,0,0"));  // a point: only the start is allowed
}

TEST(TravelBox, RefusesAnythingElse) {
  for (const char* text : {"", "1,2,3", "1,2,3,4,5", "1,2,3,", ",1,2,3", "1,2,3,4x", "a,2,3,4",
                           "1,,3,4", "2,1,3,4", "1,2,4,3", "nan,1,2,3", "-inf,1,2,3", "1,2,3,1e999",
                           " 1,2,3,4x"}) {
    EXPECT_FALSE(parse_travel_box(text)) << text;
  }
}

// The range must hold exactly the positions whose printed millimetres lie
// in the box: its ends inside, one step beyond each end outside.
TEST(TravelBox, StepsWithinAreExactlyThePositionsInside) {
  struct row {
    double min_mm;
    double max_mm;
    axis_config axis;
    std::int64_t low;
    std::int64_t high;
  };
  const row rows[] = {
      {-16.2625, 19.6875, {400, 5.0, 1}, -1301, 1575},  // 80 steps/mm, ends on steps
      {-1.0, 1.0, {3, 1.0, 0}, -3, 3},
      {-0.1, 0.1, {3, 1.0, 0}, 0, 0},
      {0.1, 0.2, {3, 1.0, 0}, 1, 0},                    // no position inside: empty
      {-5.0, 2.0, {-200, 1.0, 0}, -400, 1000},          // a negative calibration turns it round
      {-5.0, 2.0, {200, -1.0, 0}, -400, 1000},
      {0.0, 0.3, {10, 1.0, 0}, 0, 3},                    // 0.3 is 3 x 0.1 only roughly
  };
  for (const row& r : rows) {
    const step_range range = steps_within(r.min_mm, r.max_mm, r.axis);
    EXPECT_EQ(range.low, r.low) << r.min_mm << " " << r.max_mm << " " << r.axis.steps;
    EXPECT_EQ(range.high, r.high) << r.min_mm << " " << r.max_mm << " " << r.axis.steps;
    if (range.low <= range.high) {
      for (const std::int64_t inside : {range.low, range.high}) {
        const double mm = steps_to_mm(inside, r.axis);
        EXPECT_TRUE(mm >= r.min_mm && mm <= r.max_mm) << inside;
      }
      for (const std::int64_t outside : {range.low - 1, range.high + 1}) {
        const double mm = steps_to_mm(outside, r.axis);
        EXPECT_FALSE(mm >= r.min_mm && mm <= r.max_mm) << outside;
      }
    }
  }
}

TEST(TravelBox, AnAxisWithoutStepsNeverLeaves) {
  const step_range range = steps_within(1.0, 2.0, {0, 5.0, 0});
  EXPECT_LT(range.low, -1000000000000LL);
  EXPECT_GT(range.high, 1000000000000LL);
  EXPECT_EQ(steps_to_mm(0, {0, 5.0, 0}), 0.0);
}

TEST(ClockText, HoursMinutesSecondsRounded) {
  const std::pair<double, const char*> rows[] = {
      {0.0, "0:00:00"},     {0.49, "0:00:00"},   {0.5, "0:00:01"},       {59.6, "0:01:00"},
      {3599.4, "0:59:59"}, {3600.0, "1:00:00"}, {38951.0, "10:49:11"}, {360000.0, "100:00:00"},
  };
  for (const auto& [seconds, text] : rows) {
    EXPECT_EQ(clock_text(seconds), text) << seconds;
  }
}

}  // namespace
