// The plan of each program in a table keeps every limit, and on small
// programs it is as fast as a brute-force search over the corner speeds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "motion_planner.h"
#include "move_timing.h"
#include "plan_checks.h"
#include "plan_programs.h"

namespace {

using namespace plan_checks;

// A circle of radius 20 about (0, 20) as 360 chords at 100 mm/s.
void circle_of_chords(program_builder& p) {
  for (int k = 1; k <= 360; ++k) {
    p.line_to(20.0 * std::sin(k * pi / 180.0), 20.0 - 20.0 * std::cos(k * pi / 180.0), 100);
  }
}

struct program_case {
  const char* name;
  std::function<void(program_builder&)> write;
  double board_call_s = 0.0;
};

const program_case programs[] = {
    {"straight moves at three feeds",
     [](program_builder& p) {
       p.line_to(10, 0, 50);
       p.line_to(30, 0, 150);
       p.line_to(35, 0, 20);
     }},
    {"a square",
     [](program_builder& p) {
       p.line_to(20, 0, 100);
       p.line_to(20, 20, 100);
       p.line_to(0, 20, 100);
       p.line_to(0, 0, 100);
     }},
    {"a diagonal asking more than the axes give", [](program_builder& p) { p.line_to(50, 50, 1000); }},
    {"arcs both ways between lines",
     [](program_builder& p) {
       p.line_to(10, 0, 120);
       p.arc_around(10, 10, pi, 120);
       p.arc_around(10, 22, -pi / 2.0, 120);
       p.line_to(-5, 30, 120);
     }},
    {"a small full circle", [](program_builder& p) { p.arc_around(1, 0, 2.0 * pi, 200); }},
    {"a polyline of many short chords", circle_of_chords},
    {"a zig-zag",
     [](program_builder& p) {
       for (int k = 1; k <= 20; ++k) {
         p.line_to(k, k % 2 == 0 ? 0.0 : 5.0, 150);
       }
     }},
    {"a reversal",
     [](program_builder& p) {
       p.line_to(10, 0, 100);
       p.line_to(0, 0, 100);
       p.line_to(10, 0, 100);
     }},
    {"a stand in a straight line",
     [](program_builder& p) {
       p.line_to(10, 0, 100);
       p.stand();
       p.line_to(20, 0, 100);
     }},
    {"a board too slow for the feed",
     [](program_builder& p) {
       p.line_to(30, 10, 150);
       p.arc_around(30, 20, pi, 150);
     },
     1e-4},
};

TEST(PlanLimits, EveryProgramKeepsEveryLimit) {
  for (const program_case& row : programs) {
    SCOPED_TRACE(row.name);
    program_builder program;
    row.write(program);
    motion_limits limits = table_limits();
    limits.board_call_s = row.board_call_s;
    expect_within_limits(program.moves, limits, plan_motion(program.moves, limits));
  }
}

TEST(PlanLimits, ChordsOfACircleAndAnArcKeepTheirFeed) {
  // A circle of radius 20 as 360 chords turns 1 degree at each corner: the
  // corners allow far more than the feed, so nothing between the ramps at
  // the ends slows down. Drawn as one arc it is one move at its feed.
  program_builder chords;
  circle_of_chords(chords);
  const motion_plan by_chords = plan_motion(chords.moves, table_limits());
  for (std::size_t k = 60; k < 300; ++k) {
    EXPECT_EQ(by_chords.moves[k].entry_mm_s, 100.0) << "chord " << k;
  }
  program_builder arc;
  arc.arc_around(0, 20, 2.0 * pi, 100);
  const motion_plan by_arc = plan_motion(arc.moves, table_limits());
  ASSERT_EQ(by_arc.moves.size(), 1u);
  EXPECT_EQ(by_arc.moves[0].cruise_mm_s, 100.0);
}

TEST(PlanLimits, TheBoardsPaceIsCounted) {
  program_builder program;
  program.line_to(30, 0, 150);   // 80 pulses/mm: the board's 5000 pulses/s give 62.5 mm/s
  program.line_to(30, 30, 150);  // 40 pulses/mm: 125 mm/s
  motion_limits limits = table_limits();
  limits.board_call_s = 1e-4;
  const motion_plan plan = plan_motion(program.moves, limits);
  EXPECT_DOUBLE_EQ(plan.moves[0].cruise_mm_s, 62.5);
  EXPECT_DOUBLE_EQ(plan.moves[1].cruise_mm_s, 125.0);
  EXPECT_EQ(plan.moves_slowed_by_board, 2);
  // A short move rounded up to more pulses than its length says.
  program.moves[1].pulses = 30 * 40 * 2;
  EXPECT_DOUBLE_EQ(plan_motion(program.moves, limits).moves[1].cruise_mm_s, 62.5);
}

// ---- The fastest plan, found apart ----------------------------------------

// A straight move's limits from its direction, as the brute force sees them.
struct line_limits {
  double length;
  double speed;
  double acceleration;
};

// The least time of a move between two speeds, or infinity when the move
// is too short to change between them.
double least_time(const line_limits& move, double in, double out) {
  const double a = move.acceleration;
  if (std::fabs(out * out - in * in) > 2.0 * a * move.length * (1.0 + 1e-12)) {
    return unlimited;
  }
  const double peak = std::min(move.speed, std::sqrt(a * move.length + (in * in + out * out) / 2.0));
  const double ramps = (2.0 * peak * peak - in * in - out * out) / (2.0 * a);
  return (peak - in) / a + (peak - out) / a + std::max(0.0, move.length - ramps) / peak;
}

// The least total time over corner speeds, searched on a grid that narrows
// around the best point found, each corner between 0 and its bound.
double brute_force_duration(const std::vector<line_limits>& moves, const std::vector<double>& corner) {
  const std::size_t n = corner.size();
  std::vector<double> best(n, 0.0);
  std::vector<double> width(corner);
  const auto total = [&](const std::vector<double>& speeds) {
    double sum = 0.0;
    for (std::size_t k = 0; k < moves.size(); ++k) {
      sum += least_time(moves[k], k == 0 ? 0.0 : speeds[k - 1], k == n ? 0.0 : speeds[k]);
    }
    return sum;
  };
  double best_time = total(best);
  constexpr int steps = 12;
  for (int round = 0; round < 60; ++round) {
    const std::vector<double> centre = best;
    std::vector<int> index(n, 0);
    for (;;) {
      std::vector<double> speeds(n);
      for (std::size_t j = 0; j < n; ++j) {
        const double lowest = std::max(0.0, centre[j] - width[j] / 2.0);
        speeds[j] = std::min(corner[j], lowest + width[j] * index[j] / steps);
      }
      const double time = total(speeds);
      if (time < best_time) {
        best_time = time;
        best = speeds;
      }
      std::size_t j = 0;
      while (j < n && ++index[j] > steps) {
        index[j++] = 0;
      }
      if (j == n) {
        break;
      }
    }
    for (double& w : width) {
      w *= 0.6;
    }
  }
  return best_time;
}

TEST(PlanOptimum, SmallProgramsTakeTheLeastTimeTheLimitsAllow) {
  const std::function<void(program_builder&)> small_programs[] = {
      [](program_builder& p) {
        p.line_to(3, 0, 150);
        p.line_to(4, 0, 60);
        p.line_to(40, 0, 180);
      },
      [](program_builder& p) {
        p.line_to(8, 0, 150);
        p.line_to(8, 2, 150);
        p.line_to(12, 6, 150);
        p.line_to(30, 6, 150);
      },
      [](program_builder& p) {
        p.line_to(2, 1, 200);
        p.line_to(4, 0, 200);
        p.line_to(6, 1, 200);
        p.line_to(8, 0, 200);
      },
      [](program_builder& p) {
        p.line_to(5, 0, 100);
        p.line_to(1, 0, 100);
        p.line_to(9, 0.5, 100);
      },
      [](program_builder& p) {
        p.line_to(0.5, 0, 100);
        p.line_to(1.0, 0.01, 100);
        p.stand();
        p.line_to(20, 0.1, 100);
      },
  };
  const motion_limits limits = table_limits();
  for (std::size_t row = 0; row < std::size(small_programs); ++row) {
    SCOPED_TRACE("program " + std::to_string(row + 1));
    program_builder program;
    small_programs[row](program);
    std::vector<line_limits> moves;
    std::vector<double> corner;
    for (std::size_t k = 0; k < program.moves.size(); ++k) {
      const plan_request& move = program.moves[k];
      moves.push_back(
          {move.length_mm,
           std::min(move.speed_mm_s, axis_bound(limits.max_speed_x, limits.max_speed_y, move.start)),
           axis_bound(limits.acceleration_x, limits.acceleration_y, move.start)});
      if (k > 0) {
        const double bound = std::min({corner_bound(program.moves[k - 1].end, move.start, limits),
                                       moves[k - 1].speed, moves[k].speed});
        corner.push_back(move.rest_before ? 0.0 : bound);
      }
    }
    const double optimum = brute_force_duration(moves, corner);
    const motion_plan plan = plan_motion(program.moves, limits);
    expect_within_limits(program.moves, limits, plan);
    // The search's best is a plan within the limits, so the planner's can be
    // no slower; the search comes within a hair of the true least time.
    EXPECT_LE(plan.duration_s, optimum * (1.0 + 1e-12));
    EXPECT_GE(plan.duration_s, optimum * (1.0 - 1e-6));
  }
}

TEST(JunctionRule, CornersOfKnownAngles) {
  motion_limits limits = table_limits();
  limits.acceleration_y = 1000.0;
  const double root_half = std::sqrt(0.5);
  struct corner_case {
    const char* name;
    plan_direction in;
    plan_direction out;
    double speed;
  };
  // A right angle: inside angle 90 degrees, so r = delta sin 45 / (1 - sin 45)
  // = 0.02 (1 + sqrt 2); the velocity changes along a diagonal, where each axis
  // takes 1/sqrt 2 of it, so the acceleration there is 1000 sqrt 2.
  const double right_angle = std::sqrt(1000.0 * std::sqrt(2.0) * 0.02 * (1.0 + std::sqrt(2.0)));
  // The same corner turned by 45 degrees: the velocity changes along X
  // alone, whose acceleration is 1000.
  const double turned_corner = std::sqrt(1000.0 * 0.02 * (1.0 + std::sqrt(2.0)));
  const corner_case corners[] = {
      {"straight on", {1, 0}, {1, 0}, unlimited},
      {"a reversal", {1, 0}, {-1, 0}, 0.0},
      {"a right angle", {1, 0}, {0, 1}, right_angle},
      {"a right angle on the diagonals", {root_half, root_half}, {-root_half, root_half}, turned_corner},
  };
  for (const corner_case& row : corners) {
    SCOPED_TRACE(row.name);
    program_builder program;
    program.moves = {{1000.0, row.in, row.in, 1e6}, {1000.0, row.out, row.out, 1e6}};
    limits.max_speed_x = limits.max_speed_y = 1e6;
    const double planned = plan_motion(program.moves, limits).moves[1].entry_mm_s;
    if (row.speed == unlimited) {
      EXPECT_GT(planned, 1000.0);
    } else {
      EXPECT_NEAR(planned, row.speed, 1e-9 * (1.0 + row.speed));
    }
  }
}

}  // namespace
