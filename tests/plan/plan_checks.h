// What every plan must keep, checked from the plan alone against the
// requests it was made from: the feed, the axes' speeds and accelerations,
// the centripetal limit on arcs, the board's pace, the corner rule, rest
// where a move asks for it and at both ends, and the times adding up.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>
#include <string>
#include <vector>

#include "move_timing.h"
#include "plan_records.h"

namespace plan_checks {

constexpr double pi = std::numbers::pi;
constexpr double unlimited = std::numeric_limits<double>::infinity();

inline motion_limits table_limits() {
  motion_limits limits;
  limits.max_speed_x = 200.0;
  limits.max_speed_y = 150.0;
  limits.acceleration_x = 1000.0;
  limits.acceleration_y = 600.0;
  limits.junction_deviation_mm = 0.02;
  limits.steps_per_mm_x = 80.0;
  limits.steps_per_mm_y = 40.0;
  return limits;
}

// Within a relative rounding margin.
inline bool at_most(double value, double bound) { return value <= bound * (1.0 + 1e-9) + 1e-12; }

// The move's direction at a fraction of its length: an arc's tangent turns
// by length / radius.
inline plan_direction direction_at(const plan_request& move, double fraction) {
  if (move.arc_radius_mm == 0.0) {
    return move.start;
  }
  const double turned = fraction * move.length_mm / move.arc_radius_mm;
  return {move.start.x * std::cos(turned) - move.start.y * std::sin(turned),
          move.start.x * std::sin(turned) + move.start.y * std::cos(turned)};
}

inline double axis_bound(double x_limit, double y_limit, plan_direction along) {
  const double by_x = along.x != 0.0 ? x_limit / std::fabs(along.x) : unlimited;
  const double by_y = along.y != 0.0 ? y_limit / std::fabs(along.y) : unlimited;
  return std::min(by_x, by_y);
}

// The corner rule from the geometry of the arc that rounds the corner.
inline double corner_bound(plan_direction in, plan_direction out, const motion_limits& limits) {
  const double turn =
      std::fabs(std::atan2(in.x * out.y - in.y * out.x, in.x * out.x + in.y * out.y));
  const double inside = pi - turn;
  if (turn < 1e-12) {
    return unlimited;
  }
  const double radius =
      limits.junction_deviation_mm * std::sin(inside / 2.0) / (1.0 - std::sin(inside / 2.0));
  const double change = std::hypot(out.x - in.x, out.y - in.y);
  const plan_direction across{(out.x - in.x) / change, (out.y - in.y) / change};
  return std::sqrt(axis_bound(limits.acceleration_x, limits.acceleration_y, across) * radius);
}

// Every limit the plan of a program must keep, checked from the plan alone.
inline void expect_within_limits(const std::vector<plan_request>& program,
                                 const motion_limits& limits, const motion_plan& plan) {
  ASSERT_EQ(plan.moves.size(), program.size());
  EXPECT_EQ(plan.moves.front().entry_mm_s, 0.0) << "the run starts at rest";
  EXPECT_EQ(plan.moves.back().exit_mm_s, 0.0) << "the run ends at rest";
  double time = 0.0;
  const plan_request* last_moving =
      nullptr;  // a move of length 0 is a point between its neighbours
  for (std::size_t k = 0; k < program.size(); ++k) {
    SCOPED_TRACE("move " + std::to_string(k + 1));
    const plan_request& asked = program[k];
    const planned_move& move = plan.moves[k];
    time += asked.wait_before_s;
    if (asked.rest_before || asked.wait_before_s > 0.0) {
      EXPECT_EQ(move.entry_mm_s, 0.0) << "must start from rest";
    }
    if (k > 0) {
      EXPECT_EQ(move.entry_mm_s, plan.moves[k - 1].exit_mm_s) << "speed jumps at the corner";
    }
    EXPECT_NEAR(move.start_s, time, 1e-9 * (1.0 + time));
    if (asked.length_mm == 0.0) {
      EXPECT_EQ(move.exit_mm_s, move.entry_mm_s) << "a point passed at one speed";
      continue;
    }
    const double a = move.acceleration_mm_s2;
    EXPECT_TRUE(at_most(move.cruise_mm_s, asked.speed_mm_s)) << "faster than its feed";
    EXPECT_TRUE(at_most(move.entry_mm_s, move.cruise_mm_s));
    EXPECT_TRUE(at_most(move.exit_mm_s, move.cruise_mm_s));
    // Both ramps fit in the move at its acceleration.
    const double ramps = (move.cruise_mm_s * move.cruise_mm_s - move.entry_mm_s * move.entry_mm_s +
                          move.cruise_mm_s * move.cruise_mm_s - move.exit_mm_s * move.exit_mm_s) /
                         (2.0 * a);
    EXPECT_TRUE(at_most(ramps, move.length_mm)) << ramps << " mm of ramps";
    for (int sample = 0; sample <= 64; ++sample) {
      const plan_direction along = direction_at(asked, sample / 64.0);
      const plan_direction normal{-along.y, along.x};
      EXPECT_TRUE(
          at_most(move.cruise_mm_s, axis_bound(limits.max_speed_x, limits.max_speed_y, along)));
      EXPECT_TRUE(at_most(a, axis_bound(limits.acceleration_x, limits.acceleration_y, along)));
      if (asked.arc_radius_mm != 0.0) {
        const double centripetal =
            move.cruise_mm_s * move.cruise_mm_s / std::fabs(asked.arc_radius_mm);
        EXPECT_TRUE(
            at_most(centripetal, axis_bound(limits.acceleration_x, limits.acceleration_y, normal)));
      }
      if (limits.board_call_s > 0.0) {
        const double pulses_per_s = move.cruise_mm_s * (limits.steps_per_mm_x * std::fabs(along.x) +
                                                        limits.steps_per_mm_y * std::fabs(along.y));
        EXPECT_TRUE(at_most(pulses_per_s * 2.0 * limits.board_call_s, 1.0)) << "pulses too close";
      }
    }
    if (last_moving != nullptr) {
      EXPECT_TRUE(at_most(move.entry_mm_s, corner_bound(last_moving->end, asked.start, limits)))
          << "corner taken faster than the deviation allows";
    }
    last_moving = &asked;
    time += move_duration(move);
  }
  EXPECT_NEAR(plan.duration_s, time, 1e-9 * time);
}

}  // namespace plan_checks
