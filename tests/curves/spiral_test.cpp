// The spiral: its set-up, refusals and walk.
#include "spiral_path.h"

#include <gtest/gtest.h>

#include <cmath>

#include "counting_run.h"

namespace {

// Runs the set-up before the check, because check_spiral judges the derived state along with the
// parameters. The set-up must therefore return even for inputs such as 0 lines per turn. The Y
// radius of 10 and the delay of 0 are the same for every row.
spiral_refusal refusal_of(double rx_max, double revolutions, std::int32_t lines_per_rev) {
  const spiral_params params{rx_max, 10.0, revolutions, lines_per_rev, 0};
  return check_spiral(params, spiral_setup(params));
}

}  // namespace

TEST(SpiralSetup, DerivesTheIncrementsInDoublePrecision) {
  const spiral_params params{50.0, 20.0, 3.0, 200, 400};
  const spiral_state s = spiral_setup(params);
  // Compared exactly, not within a tolerance: a single-precision step or total would fail here.
  // The total is 3 turns of 200 lines, and each radius step is its maximum over those 600.
  EXPECT_EQ(s.d_v, 6.283185307179586 / 200.0);
  EXPECT_EQ(s.segments_total, 600.0);
  EXPECT_EQ(s.d_rx, 50.0 / 600.0);
  EXPECT_EQ(s.d_ry, 20.0 / 600.0);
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
           // The sign of revolutions times lines decides the first refusals: -3 by -200 gives +600
           // and passes, -3 by 200 gives -600 and does not, even with a negative radius. The
           // largest total accepted is 2147481599, 2048 below the 32-bit maximum; one more is
           // refused. 4.9e-324 / 3 rounds to 0, so the radius would never grow.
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
  struct row {
    double rx_max, revolutions;
    std::int32_t lines_per_rev, segments;
  };
  // The radius summed so far ends the walk, not the count asked for. 25 mm in 1000 steps sums to
  // just under 25, so segment 1001 follows; 1.001 turns ask for 200.2 segments and get 201. A
  // maximum of 0 is reached before the first segment, although the Y radius is 1.
  for (const row& c : {row{50, 3, 200, 600}, row{25, 5, 200, 1001}, row{10, 1.001, 200, 201},
                       row{0, 3, 200, 0}, row{1e-310, 3, 200, 600}}) {
    const spiral_params params{c.rx_max, 1.0, c.revolutions, c.lines_per_rev, 0};
    motion_state motion = motion_setup({{1, 1.0, 0}, {1, 1.0, 0}}, 0);
    spiral_state s = spiral_setup(params);
    counting_run run;
    spiral_walk_through(run, params, s, motion);
    EXPECT_EQ(s.segments_done, c.segments) << c.rx_max << " " << c.revolutions;
    EXPECT_EQ(run.segments, c.segments) << c.rx_max << " " << c.revolutions;
  }
}

// The figures below come from tests/curves/golden_figures.py (its
// spiral-targets table), a separate computation of the spiral's rules.
// Unequal calibrations, one of them negative: 400 steps per 5 mm on X (80
// steps/mm), 150 steps per -2.5 mm on Y (-60 steps/mm). rx 3 mm, ry 2 mm,
// 1.5 turns of 12 lines: segment 3 is a quarter turn, and the accumulated
// radius makes 19 segments where 18 are asked for.
const machine_config unequal_axes{{400, 5.0, 1}, {150, -2.5, 0}};
// One segment turns 2 pi / 12 and adds 3 / 18 mm to rx and 2 / 18 mm to ry.
const spiral_params golden_spiral{3.0, 2.0, 1.5, 12, 1};

TEST(SpiralGeometry, TargetPointsMatchTheGoldenTable) {
  struct row {
    std::int32_t segment;
    double v, rx, ry, target_x, target_y;
  };
  const motion_state motion = motion_setup(unequal_axes, golden_spiral.delay);
  spiral_state s = spiral_setup(golden_spiral);
  // Targets are in steps and keep their fractions. Segment 1: x = 1/6 cos(30 degrees) 80 = 11.547,
  // y = 1/9 sin(30 degrees) (-60) = -3.333.
  for (const row& c : {
           row{1, 0.5235987755982988, 0.16666666666666666, 0.1111111111111111, 11.547005383792515,
               -3.3333333333333326},
           row{2, 1.0471975511965976, 0.3333333333333333, 0.2222222222222222, 13.333333333333336,
               -11.547005383792513},
           row{3, 1.5707963267948966, 0.5, 0.3333333333333333, 2.4492935982947065e-15, -20.0},
           row{6, 3.1415926535897927, 0.9999999999999999, 0.6666666666666667, -79.99999999999999,
               -2.2662155590591923e-14},
           row{9, 4.71238898038469, 1.5, 1.0000000000000002, -2.2043642384652355e-14,
               60.000000000000014},
           row{12, 6.283185307179587, 2.0, 1.3333333333333337, 160.0, -5.145992478965239e-14},
           row{19, 9.948376736367678, 3.1666666666666656, 2.1111111111111116, -219.39310229205785,
               63.33333333333324},
       }) {
    SCOPED_TRACE(testing::Message() << "segment " << c.segment);
    // One state runs through all rows, so they must stand in rising segment order. Advancing one
    // segment at a time also keeps the rounding of the sums: after six, rx is 0.9999999999999999,
    // not 1.
    while (s.segments_done < c.segment) {
      spiral_advance(s);
    }
    EXPECT_EQ(s.v, c.v);
    EXPECT_EQ(s.rx, c.rx);
    EXPECT_EQ(s.ry, c.ry);
    const step_target target = spiral_target(s, motion.kx, motion.ky);
    EXPECT_EQ(target.x, c.target_x);
    EXPECT_EQ(target.y, c.target_y);
  }
  EXPECT_FALSE(spiral_walk_goes_on(golden_spiral, s)) << "segment 19 is the last";
}

TEST(SpiralGeometry, TheWalkStepsToEveryTargetInTurn) {
  motion_state motion = motion_setup(unequal_axes, golden_spiral.delay);
  spiral_state s = spiral_setup(golden_spiral);
  counting_run run;
  // The walk changes both s and motion, so the totals are read only afterwards. The tracked X
  // position ends at -219.415, close to but not equal to segment 19's target of -219.393.
  spiral_walk_through(run, golden_spiral, s, motion);
  // Segments, X+ X- Y+ Y- pulses, end position, pacing total.
  EXPECT_EQ(totals_of(run, motion),
            (walk_totals{19, 263, 478, 237, 174, -219.41489528573703, 63.263943292687244,
                         17246.52486270853}));
}
