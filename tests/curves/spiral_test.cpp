#include "spiral_path.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

spiral_refusal refusal_of(double rx_max, double revolutions, std::int32_t lines_per_rev) {
  const spiral_params params{rx_max, 10.0, revolutions, lines_per_rev, 0};
  return check_spiral(params, spiral_setup(params, 200.0, 200.0));
}

}  // namespace

TEST(SpiralSetup, DerivesTheIncrementsInDoublePrecision) {
  const spiral_params params{50.0, 20.0, 3.0, 200, 400};
  const spiral_state s = spiral_setup(params, 200.0, 100.0);
  EXPECT_EQ(s.d_v, 6.283185307179586 / 200.0);
  EXPECT_EQ(s.segments_total, 600.0);
  EXPECT_EQ(s.d_rx, 50.0 / 600.0);
  EXPECT_EQ(s.d_ry, 20.0 / 600.0);
  EXPECT_EQ(s.origin_x, 0.0);
  EXPECT_EQ(s.v, 0.0);
  EXPECT_EQ(s.segments_done, 0);
}

TEST(SpiralSetup, RefusesWalksWithoutAnEndOrWithTooManySegments) {
  struct row {
    double rx_max, revolutions;
    std::int32_t lines_per_rev;
    spiral_refusal refusal;
  };
  for (const row& c : {
           row{50, 3, 200, spiral_refusal::none},
           row{-5, 3, 200, spiral_refusal::none},   // no segment at all
           row{50, -3, -200, spiral_refusal::none},  // turns the other way
           row{50, 3, 0, spiral_refusal::no_segments},
           row{50, 0, 200, spiral_refusal::no_segments},
           row{50, -3, 200, spiral_refusal::no_segments},
           row{-5, -3, 200, spiral_refusal::no_segments},
           row{50, NAN, 200, spiral_refusal::no_segments},
           row{50, 1.1e7, 200, spiral_refusal::too_many_segments},
           row{50, 1e300, 200, spiral_refusal::too_many_segments},
           row{50, 2147481599.0 / 200, 200, spiral_refusal::none},
           row{50, 2147481600.0 / 200, 200, spiral_refusal::too_many_segments},
           row{4.9e-324, 3, 1, spiral_refusal::too_many_segments},  // the radius step vanishes
           row{1e-310, 3, 200, spiral_refusal::none},                // tiny steps still add up
       }) {
    EXPECT_EQ(refusal_of(c.rx_max, c.revolutions, c.lines_per_rev), c.refusal)
        << c.rx_max << " " << c.revolutions << " " << c.lines_per_rev;
  }
}

TEST(SpiralWalk, EndsWhenTheAccumulatedRadiusReachesItsMaximum) {
  // Segment counts of the accumulated walk, without the engine.
  struct row {
    double rx_max, revolutions;
    std::int32_t lines_per_rev, segments;
  };
  for (const row& c : {row{50, 3, 200, 600}, row{25, 5, 200, 1001}, row{10, 1.001, 200, 201},
                       row{0, 3, 200, 0}, row{1e-310, 3, 200, 600}}) {
    const spiral_params params{c.rx_max, 1.0, c.revolutions, c.lines_per_rev, 0};
    spiral_state s = spiral_setup(params, 1.0, 1.0);
    while (spiral_walk_goes_on(params, s)) {
      s.segments_done = s.segments_done + 1;
      s.rx = s.d_rx + s.rx;
    }
    EXPECT_EQ(s.segments_done, c.segments) << c.rx_max << " " << c.revolutions;
  }
}
