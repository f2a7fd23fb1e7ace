// The preview's progress lines, on a clock the test moves by hand.
#include "walk_progress.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct fake_clock {
  double seconds = 100.0;
  int reads = 0;
};

struct progress_under_test {
  fake_clock time;
  std::vector<std::string> lines;
  walk_progress progress{[this] {
                           ++time.reads;
                           return time.seconds;
                         },
                         [this](const std::string& line) { lines.push_back(line); }};

  // n pulses, the clock moving by step seconds at each of its reads.
  void pulses(std::int64_t n, double step = 0.0) {
    for (std::int64_t i = 0; i < n; ++i) {
      const int reads = time.reads;
      progress.pulse();
      if (time.reads != reads) {
        time.seconds += step;
      }
    }
  }
};

constexpr std::int64_t per_check = walk_progress::check_mask + 1;

TEST(WalkProgress, ReadsTheClockOnlyEveryCheckOfPulsesOrSegments) {
  progress_under_test t;
  t.pulses(per_check - 1);
  EXPECT_EQ(t.time.reads, 0);
  t.pulses(1);
  EXPECT_EQ(t.time.reads, 1);
  for (std::int64_t i = 0; i < per_check; ++i) {
    t.progress.segment();
  }
  EXPECT_EQ(t.time.reads, 2);
  t.pulses(3 * per_check);
  EXPECT_EQ(t.time.reads, 5);
  // A train: one read when it passes a multiple, however far.
  t.progress.pulses(per_check - 1);
  EXPECT_EQ(t.time.reads, 5);
  t.progress.pulses(1);
  EXPECT_EQ(t.time.reads, 6);
  t.progress.pulses(10 * per_check + 5);
  EXPECT_EQ(t.time.reads, 7);
  t.progress.pulses(0);
  EXPECT_EQ(t.time.reads, 7);
}

TEST(WalkProgress, AShortWalkPrintsNothing) {
  progress_under_test t;
  t.pulses(20 * per_check, 0.09);  // 1.8 s in all
  t.progress.finish();
  EXPECT_TRUE(t.lines.empty());
}

TEST(WalkProgress, ALongWalkSaysHowFarItHasComeAndWhenItEnds) {
  progress_under_test t;
  for (int i = 0; i < 100; ++i) {
    t.progress.segment();
  }
  // The first read starts the clock; then a second a read.
  t.pulses(13 * per_check, 1.0);
  t.progress.finish();
  EXPECT_EQ(t.lines, (std::vector<std::string>{
                         "plotpreview: walking the path, 100 segments, 196608 pulses after 0:00:02\n",
                         "plotpreview: walking the path, 100 segments, 524288 pulses after 0:00:07\n",
                         "plotpreview: walking the path, 100 segments, 851968 pulses after 0:00:12\n",
                         "plotpreview: walked the path, 100 segments, 851968 pulses, in 0:00:13\n",
                     }));
}

}  // namespace
