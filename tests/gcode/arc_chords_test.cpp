// Arcs as chords: sweep, full turns, the chords' distance and count, the box.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

#include "arc_chords.h"

namespace {

constexpr double pi = 3.141592653589793;

gcode_move arc_move(gcode_move_kind kind, double x, double y, double cx, double cy) {
  gcode_move move;
  move.kind = kind;
  move.x = x;
  move.y = y;
  move.centre_x = cx;
  move.centre_y = cy;
  return move;
}

}  // namespace

TEST(ArcChords, SweepTurnsTheWayOfTheCodeAndAnEndOnTheStartIsAFullTurn) {
  using enum gcode_move_kind;
  struct row {
    double start_x, start_y;
    gcode_move move;
    double sweep;
  };
  for (const row& c : {
           row{10, 0, arc_move(arc_ccw, 0, 10, 0, 0), pi / 2},
           row{10, 0, arc_move(arc_cw, 0, 10, 0, 0), -3 * pi / 2},
           row{10, 0, arc_move(arc_cw, 0, -10, 0, 0), -pi / 2},
           row{10, 0, arc_move(arc_ccw, -10, 0, 0, 0), pi},
           row{10, 0, arc_move(arc_ccw, 10, 0, 0, 0), 2 * pi},
           row{-10, 0, arc_move(arc_cw, -10, 0, 0, 0), -2 * pi},  // across atan2's seam
           row{-10, -1e-12, arc_move(arc_ccw, -10, 1e-12, 0, 0), 2 * pi - 2e-13},
       }) {
    SCOPED_TRACE(testing::Message() << "sweep " << c.sweep);
    const arc_geometry arc = arc_of(c.start_x, c.start_y, c.move);
    EXPECT_NEAR(arc.sweep, c.sweep, 1e-12);
    EXPECT_EQ(arc.start_radius, 10.0);
  }
}

TEST(ArcChords, ChordsStayNearTheArcAndAreNeverShorterThanAStep) {
  using enum gcode_move_kind;
  struct row {
    double start_x, start_y;
    gcode_move move;
    double kx, ky;
  };
  for (const row& c : {
           row{10, 0, arc_move(arc_ccw, 10, 0, 0, 0), 80, 80},        // full circle, fine table
           row{10, 0, arc_move(arc_cw, 0, 10, 0, 0), 80, 40},         // three quarters
           row{100, 0, arc_move(arc_ccw, 0, 100, 0, 0), 1, 1},        // coarse table: length rules
           row{0.02, 0, arc_move(arc_ccw, 0.02, 0, 0, 0), 80, 80},    // smaller than two steps
           row{5000, 0, arc_move(arc_cw, -5000, 0, 0, 0), 1000, 1000}, // large radius, fine table
           row{10, 0, arc_move(arc_ccw, 0, 10.004, 0, 0), 80, 80},    // end radius a little larger
       }) {
    SCOPED_TRACE(testing::Message() << "arc to " << c.move.x << ", " << c.move.y << " at " << c.kx
                                    << " steps per mm");
    const arc_geometry arc = arc_of(c.start_x, c.start_y, c.move);
    const double shortest = shortest_chord_mm(c.kx, c.ky);
    const std::int64_t n = arc_chord_count(arc, arc_chord_tolerance_mm, shortest);
    ASSERT_GE(n, 1);
    const mm_box box = arc_box(arc);
    mm_point from{c.start_x, c.start_y};
    for (std::int64_t k = 1; k <= n; ++k) {
      const mm_point to = arc_chord_end(arc, k, n);
      const double length = std::hypot(to.x - from.x, to.y - from.y);
      if (n > 1) {
        EXPECT_GE(length, shortest * (1 - 1e-9)) << "chord " << k;
      }
      // The middle of the chord against the arc's radius there: within the
      // tolerance, or within a step where chords of a step rule.
      const double mid_radius = std::hypot((from.x + to.x) / 2 - arc.centre_x, (from.y + to.y) / 2 - arc.centre_y);
      const double arc_radius = arc.start_radius + (arc.end_radius - arc.start_radius) * (k - 0.5) / n;
      const double off = arc_radius - mid_radius;
      EXPECT_LE(off, std::max(arc_chord_tolerance_mm, shortest) + 1e-6) << "chord " << k;
      EXPECT_GE(to.x, box.min_x - 1e-9);
      EXPECT_LE(to.x, box.max_x + 1e-9);
      EXPECT_GE(to.y, box.min_y - 1e-9);
      EXPECT_LE(to.y, box.max_y + 1e-9);
      from = to;
    }
    EXPECT_EQ(from.x, c.move.x);  // the last chord ends on the end exactly
    EXPECT_EQ(from.y, c.move.y);
  }
}

TEST(ArcChords, TheCountFollowsTheToleranceUntilChordsWouldGrowShorterThanAStep) {
  using enum gcode_move_kind;
  // A full circle of radius 10: a chord of angle a is 10 (1 - cos(a / 2))
  // off the arc; 0.01 mm allows a = 0.0894 rad, so 71 chords.
  const arc_geometry circle = arc_of(10, 0, arc_move(arc_ccw, 10, 0, 0, 0));
  EXPECT_EQ(arc_chord_count(circle, 0.01, 0.0125), 71);
  // With 1 mm steps the chords must be 1 mm long at least: 2 pi 10 / 1.
  EXPECT_EQ(arc_chord_count(circle, 0.01, 1.0), 62);
  // A circle of less than a step across is one chord, which ends on its start.
  EXPECT_EQ(arc_chord_count(circle, 0.01, 25.0), 1);
}

TEST(ArcChords, TheBoxHoldsTheQuarterPointsTheArcPasses) {
  using enum gcode_move_kind;
  const mm_box quarter = arc_box(arc_of(10, 0, arc_move(arc_ccw, 0, 10, 0, 0)));
  EXPECT_NEAR(quarter.min_x, 0, 1e-12);
  EXPECT_NEAR(quarter.max_x, 10, 1e-12);
  EXPECT_NEAR(quarter.min_y, 0, 1e-12);
  EXPECT_NEAR(quarter.max_y, 10, 1e-12);
  const mm_box long_way = arc_box(arc_of(10, 0, arc_move(arc_cw, 0, 10, 0, 0)));
  EXPECT_NEAR(long_way.min_x, -10, 1e-12);
  EXPECT_NEAR(long_way.min_y, -10, 1e-12);
  EXPECT_NEAR(long_way.max_x, 10, 1e-12);
  EXPECT_NEAR(long_way.max_y, 10, 1e-12);
  // A short arc of a huge circle stays near its ends, far from its centre.
  const mm_box flat = arc_box(arc_of(-1, 0, arc_move(arc_cw, 1, 0, 0, -1e8)));
  EXPECT_NEAR(flat.max_y, 0, 1e-6);
  EXPECT_GE(flat.min_y, -1e-6);
}
