// When a planned move reaches each distance along it, and its speed there.
#include <gtest/gtest.h>

#include <cmath>

#include "motion_planner.h"
#include "move_timing.h"
#include "plan_programs.h"

namespace {

planned_move trapezoid(double length, double entry, double cruise, double exit, double a) {
  planned_move move;
  move.length_mm = length;
  move.entry_mm_s = entry;
  move.cruise_mm_s = cruise;
  move.exit_mm_s = exit;
  move.acceleration_mm_s2 = a;
  return move;
}

TEST(MoveTiming, TimesAndSpeedsAlongTrapezoids) {
  struct point_case {
    const char* name;
    planned_move move;
    double s;
    double time;
    double speed;
  };
  // 10 mm at 2 mm/s², 0 to 4 to 0 mm/s: 4 mm (2 s) up, 2 mm (0.5 s) at
  // 4 mm/s, 4 mm (2 s) down.
  const planned_move full = trapezoid(10, 0, 4, 0, 2);
  // 3.75 mm at 1 mm/s² from 1 mm/s, peaking at 2.5 mm/s where the ramps meet,
  // out at 2 mm/s: 2.625 mm up (1.5 s), 1.125 mm down (0.5 s).
  const planned_move peak = trapezoid(3.75, 1, 2.5, 2, 1);
  const point_case points[] = {
      {"start", full, 0.0, 0.0, 0.0},
      {"up the first ramp", full, 1.0, 1.0, 2.0},
      {"where the cruise begins", full, 4.0, 2.0, 4.0},
      {"mid-cruise", full, 5.0, 2.25, 4.0},
      {"where the cruise ends", full, 6.0, 2.5, 4.0},
      {"down the last ramp", full, 9.0, 3.5, 2.0},
      {"end", full, 10.0, 4.5, 0.0},
      {"beyond the end", full, 12.0, 4.5, 0.0},
      {"at the peak", peak, 2.625, 1.5, 2.5},
      {"end of a move without cruise", peak, 3.75, 2.0, 2.0},
  };
  for (const point_case& row : points) {
    SCOPED_TRACE(row.name);
    EXPECT_NEAR(time_at(row.move, row.s), row.time, 1e-12);
    EXPECT_NEAR(speed_at(row.move, row.s), row.speed, 1e-12);
  }
}

TEST(MoveTiming, PulsesSpreadEvenlyKeepTimeWithTheSpeed) {
  // The gap between pulse k and k+1 is the distance between them over the
  // speed there, within the change of speed across one gap.
  const planned_move move = trapezoid(10, 1, 4, 0.5, 2);
  const int pulses = 2000;
  double last = time_at(move, 0.0);
  for (int k = 1; k <= pulses; ++k) {
    const double s = move.length_mm * k / pulses;
    const double now = time_at(move, s);
    const double gap = move.length_mm / pulses;
    const double slowest = std::min(speed_at(move, s - gap), speed_at(move, s));
    const double fastest = std::max(speed_at(move, s - gap), speed_at(move, s));
    ASSERT_GE(now - last, gap / fastest * (1.0 - 1e-9)) << "pulse " << k;
    ASSERT_LE(now - last, gap / slowest * (1.0 + 1e-9)) << "pulse " << k;
    last = now;
  }
}

TEST(MoveTiming, WaitsBeforeMovesAreInThePlansTime) {
  program_builder program;
  program.line_to(10, 0, 50);
  program.line_to(20, 0, 50);
  program.moves[1].wait_before_s = 1.5;  // a dwell
  motion_limits limits{200, 200, 1000, 1000, 0.02, 80, 80, 0};
  const motion_plan plan = plan_motion(program.moves, limits);
  EXPECT_EQ(plan.moves[1].entry_mm_s, 0.0);
  EXPECT_DOUBLE_EQ(plan.moves[1].start_s, move_duration(plan.moves[0]) + 1.5);
  EXPECT_DOUBLE_EQ(plan.duration_s, plan.moves[1].start_s + move_duration(plan.moves[1]));
}

}  // namespace
