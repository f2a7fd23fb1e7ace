// Limits and moves the planner refuses, each with a message that names
// what is wrong.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

#include "motion_planner.h"
#include "plan_programs.h"

namespace {

// Spoils one input at a time and compares the planner's refusal with the exact message, then
// checks how a move of no length affects its neighbours. Bad limits are refused by start_plan and
// bad moves by add_move, both as std::invalid_argument. These shared limits must stay valid, or
// the later tests would fail for the wrong reason.
const motion_limits good{200, 150, 1000, 600, 0.02, 80, 40, 1e-6};

TEST(PlanInput, BadLimitsAreNamed) {
  struct limit_case {
    // A pointer to member, so one loop body can spoil a different field for each row.
    double motion_limits::*setting;
    double value;
    const char* message;
  };
  // NaN compares false with every number, so a bare "value <= 0" test would let it through.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const limit_case rows[] = {
      {&motion_limits::max_speed_x, 0.0, "max-speed-x must be a number above 0 (mm/s)"},
      {&motion_limits::max_speed_y, -5.0, "max-speed-y must be a number above 0 (mm/s)"},
      {&motion_limits::acceleration_x, nan, "acceleration-x must be a number above 0 (mm/s²)"},
      {&motion_limits::acceleration_y, INFINITY, "acceleration-y must be a number above 0 (mm/s²)"},
      {&motion_limits::junction_deviation_mm, -0.01, "junction-deviation must be a number of 0 or more (mm)"},
      {&motion_limits::steps_per_mm_x, 0.0, "steps-per-mm-x must be a number above 0 (steps/mm)"},
      {&motion_limits::steps_per_mm_y, nan, "steps-per-mm-y must be a number above 0 (steps/mm)"},
      {&motion_limits::board_call_s, -1e-6, "board-call-time must be a number of 0 or more (s)"},
  };
  // Shows that a fault found below comes from the spoiled field alone.
  EXPECT_EQ(motion_limits_fault(good), "");
  for (const limit_case& row : rows) {
    motion_limits limits = good;
    limits.*row.setting = row.value;
    EXPECT_EQ(motion_limits_fault(limits), row.message);
    try {
      start_plan(limits);
      // Reached only when nothing was thrown; it records the failure and lets the remaining rows
      // run.
      ADD_FAILURE() << "accepted: " << row.message;
    } catch (const std::invalid_argument& refused) {
      EXPECT_STREQ(refused.what(), row.message);
    }
  }
}

TEST(PlanInput, BadMovesAreRefusedWithTheirLine) {
  struct move_case {
    void (*spoil)(plan_request&);
    const char* message;
  };
  // The tangent rows miss unit length on both sides: {1, 1} is about 1.414 long, {0, 0} has length
  // 0.
  const move_case rows[] = {
      {[](plan_request& m) { m.length_mm = -1.0; }, "line 7: the move's length must be a number of 0 mm or more"},
      {[](plan_request& m) { m.length_mm = NAN; }, "line 7: the move's length must be a number of 0 mm or more"},
      {[](plan_request& m) { m.speed_mm_s = 0.0; }, "line 7: the move's speed must be a number above 0 mm/s"},
      {[](plan_request& m) { m.start = {1.0, 1.0}; }, "line 7: the move's tangents must be unit vectors"},
      {[](plan_request& m) { m.end = {0.0, 0.0}; }, "line 7: the move's tangents must be unit vectors"},
      {[](plan_request& m) { m.wait_before_s = -2.0; }, "line 7: the wait before the move must be a number of 0 s or more"},
      {[](plan_request& m) { m.pulses = -3; }, "line 7: the move's radius must be a number and its pulses 0 or more"},
  };
  for (const move_case& row : rows) {
    plan_request move{10.0, {1, 0}, {1, 0}, 100.0};
    move.line = 7;
    row.spoil(move);
    // Outside the try, so a refusal of the limits cannot pass for a refusal of the move.
    plan_draft draft = start_plan(good);
    try {
      add_move(draft, move);
      ADD_FAILURE() << "accepted: " << row.message;
    } catch (const std::invalid_argument& refused) {
      EXPECT_STREQ(refused.what(), row.message);
    }
  }
}

TEST(PlanInput, AMoveOfNoLengthIsAPointOnThePath) {
  // Between two moves along one line: the corner is theirs (none), and the
  // point asks for nothing unless it asks for rest.
  program_builder program;
  program.line_to(20, 0, 100);
  program.line_to(40, 0, 100);
  // Its tangents stand at right angles to both neighbours and its speed is 0, so treating it as an
  // ordinary move would bring in two corners or a refusal.
  const plan_request point{0.0, {0, 1}, {0, 1}, 0.0};
  std::vector<plan_request> through{program.moves[0], point, program.moves[1]};
  const motion_plan passing = plan_motion(through, good);
  EXPECT_EQ(passing.moves[1].entry_mm_s, 100.0);
  through[1].rest_before = true;
  const motion_plan standing = plan_motion(through, good);
  EXPECT_EQ(standing.moves[1].entry_mm_s, 0.0);
  // With no length to speed up over, the rest at the point carries on to the next move's entry.
  EXPECT_EQ(standing.moves[2].entry_mm_s, 0.0);
  EXPECT_GT(standing.duration_s, passing.duration_s);
}

}  // namespace
