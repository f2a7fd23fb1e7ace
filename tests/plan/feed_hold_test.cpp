// A feed hold slows to rest along the path within the limits, and a resume
// from rest rejoins the plan.
#include <gtest/gtest.h>

#include <cmath>

#include "feed_hold.h"
#include "motion_planner.h"
#include "move_timing.h"
#include "plan_programs.h"

namespace {

const motion_limits limits{200, 200, 1000, 500, 0.05, 80, 80, 0};

// A long straight move, then short ones along the same line, then a turn.
motion_plan straight_then_short() {
  program_builder program;
  program.line_to(100, 0, 150);
  for (int k = 1; k <= 10; ++k) {
    program.line_to(100 + k, 0, 150);
  }
  program.line_to(110, 20, 150);
  return plan_motion(program.moves, limits);
}

// Speed never rises along the pieces, each piece brakes at its move's
// acceleration, and the pieces follow on in time and distance.
void expect_braking(const motion_plan& plan, const plan_detour& hold) {
  ASSERT_FALSE(hold.pieces.empty());
  for (std::size_t j = 0; j < hold.pieces.size(); ++j) {
    const planned_move& piece = hold.pieces[j];
    const planned_move& planned = plan.moves[hold.first_move + j];
    EXPECT_EQ(piece.acceleration_mm_s2, planned.acceleration_mm_s2);
    EXPECT_EQ(piece.entry_mm_s, piece.cruise_mm_s) << "piece " << j << " speeds up or cruises";
    EXPECT_NEAR(piece.exit_mm_s * piece.exit_mm_s,
                piece.entry_mm_s * piece.entry_mm_s - 2.0 * piece.acceleration_mm_s2 * piece.length_mm,
                1e-6);
    if (j > 0) {
      EXPECT_EQ(piece.entry_mm_s, hold.pieces[j - 1].exit_mm_s);
      const planned_move& before = hold.pieces[j - 1];
      EXPECT_NEAR(piece.start_s, before.start_s + move_duration(before), 1e-12);
    }
  }
  EXPECT_EQ(hold.pieces.back().exit_mm_s, 0.0);
}

TEST(FeedHold, StopsWithinTheMoveWhenItCan) {
  const motion_plan plan = straight_then_short();
  // Mid-cruise of the long move at 150 mm/s, braking at 1000 mm/s²: rest
  // after 11.25 mm and 0.15 s.
  const plan_detour hold = hold_from(plan, 0, 50.0);
  expect_braking(plan, hold);
  ASSERT_EQ(hold.pieces.size(), 1u);
  EXPECT_DOUBLE_EQ(hold.pieces[0].entry_mm_s, 150.0);
  const path_point rest = detour_end(hold);
  EXPECT_EQ(rest.move, 0u);
  EXPECT_NEAR(rest.offset_mm, 61.25, 1e-9);
  EXPECT_NEAR(detour_end_s(hold), plan.moves[0].start_s + time_at(plan.moves[0], 50.0) + 0.15, 1e-12);
}

TEST(FeedHold, RunsOnThroughShortMovesAndIsNeverFasterThanThePlan) {
  const motion_plan plan = straight_then_short();
  // 95 mm along, the plan still cruises; stopping takes 11.25 mm, past the
  // end of the long move into the short ones.
  const plan_detour hold = hold_from(plan, 0, 95.0);
  expect_braking(plan, hold);
  const path_point rest = detour_end(hold);
  EXPECT_EQ(rest.move, 7u);
  EXPECT_NEAR(rest.offset_mm, 0.25, 1e-9);
  for (std::size_t j = 0; j < hold.pieces.size(); ++j) {
    const planned_move& planned = plan.moves[hold.first_move + j];
    const double offset = j == 0 ? hold.first_offset_mm : 0.0;
    EXPECT_LE(hold.pieces[j].exit_mm_s, speed_at(planned, offset + hold.pieces[j].length_mm) + 1e-9);
  }
}

TEST(FeedHold, StopsWhereThePlanStandsAtTheLatest) {
  // Along the plan's last ramp down to a stand, braking as hard as the plan
  // does: the hold ends on the stand, never beyond it.
  program_builder program;
  program.line_to(10, 0, 100);
  program.stand();
  program.line_to(20, 0, 100);
  const motion_plan plan = plan_motion(program.moves, limits);
  for (const double offset : {9.0, 9.5, 9.999}) {
    const plan_detour hold = hold_from(plan, 0, offset);
    expect_braking(plan, hold);
    const path_point rest = detour_end(hold);
    EXPECT_EQ(rest.move, 0u) << offset;
    EXPECT_NEAR(rest.offset_mm, 10.0, 1e-9) << offset;
  }
}

TEST(FeedHold, ResumeFromRestRejoinsThePlan) {
  const motion_plan plan = straight_then_short();
  const plan_detour hold = hold_from(plan, 0, 95.0);
  const path_point rest = detour_end(hold);
  const double restart_s = detour_end_s(hold) + 10.0;  // the operator's pause
  const plan_detour resume = resume_from(plan, rest.move, rest.offset_mm, restart_s);
  ASSERT_FALSE(resume.pieces.empty());
  EXPECT_EQ(resume.first_move, rest.move);
  EXPECT_EQ(resume.pieces[0].entry_mm_s, 0.0);
  EXPECT_EQ(resume.pieces[0].start_s, restart_s);
  EXPECT_NEAR(resume.pieces[0].length_mm, plan.moves[7].length_mm - 0.25, 1e-9);
  for (std::size_t j = 0; j < resume.pieces.size(); ++j) {
    const planned_move& piece = resume.pieces[j];
    const planned_move& planned = plan.moves[resume.first_move + j];
    EXPECT_LE(piece.exit_mm_s, planned.exit_mm_s) << "faster than the plan's own exit";
    EXPECT_LE(piece.cruise_mm_s, planned.cruise_mm_s);
    EXPECT_LE(piece.exit_mm_s * piece.exit_mm_s,
              piece.entry_mm_s * piece.entry_mm_s + 2.0 * piece.acceleration_mm_s2 * piece.length_mm +
                  1e-9);
  }
  // The first move it did not replace starts exactly as fast as planned.
  const std::size_t next = resume.first_move + resume.pieces.size();
  ASSERT_LT(next, plan.moves.size());
  EXPECT_EQ(resume.pieces.back().exit_mm_s, plan.moves[next].entry_mm_s);
  EXPECT_NEAR(plan.moves[next].start_s + rejoin_shift_s(plan, resume), detour_end_s(resume), 1e-9);
}

TEST(FeedHold, ResumeKeepsAWaitAfterIt) {
  program_builder program;
  program.line_to(10, 0, 100);
  program.line_to(20, 0, 100);
  program.moves[1].wait_before_s = 2.0;
  const motion_plan plan = plan_motion(program.moves, limits);
  const plan_detour resume = resume_from(plan, 0, 5.0, 100.0);
  ASSERT_EQ(resume.pieces.size(), 1u);
  EXPECT_NEAR(plan.moves[1].start_s + rejoin_shift_s(plan, resume), detour_end_s(resume) + 2.0, 1e-9);
}

TEST(FeedHold, TheRestOfAPlanFromAPointIsTheRunOfTheRestFromRest) {
  const motion_plan plan = straight_then_short();
  // From the start, where the run stands anyway, the rest is the plan.
  const motion_plan whole = rest_of_plan(plan, 0, 0.0);
  EXPECT_NEAR(whole.duration_s, plan.duration_s, 1e-12);
  ASSERT_EQ(whole.moves.size(), plan.moves.size());

  // From the middle of the long move: its time from there, had it not
  // stopped, and no less than that, since it starts again from rest.
  const double offset_mm = 60.0;
  const motion_plan rest = rest_of_plan(plan, 0, offset_mm);
  const double planned_left_s = plan.duration_s - time_at(plan.moves[0], offset_mm);
  EXPECT_GT(rest.duration_s, planned_left_s + 1e-3);
  // Nothing in the rest goes faster than the plan, and it starts at rest
  // on its own clock, its moves in order and each after the one before.
  EXPECT_EQ(rest.moves.front().entry_mm_s, 0.0);
  EXPECT_EQ(rest.moves.front().start_s, 0.0);
  EXPECT_NEAR(rest.moves.front().length_mm, plan.moves[0].length_mm - offset_mm, 1e-9);
  for (std::size_t k = 1; k < rest.moves.size(); ++k) {
    const planned_move& before = rest.moves[k - 1];
    EXPECT_GE(rest.moves[k].start_s, before.start_s + move_duration(before) - 1e-9) << k;
    EXPECT_LE(rest.moves[k].cruise_mm_s, plan.moves[k].cruise_mm_s) << k;
  }
  const planned_move& last = rest.moves.back();
  EXPECT_NEAR(rest.duration_s, last.start_s + move_duration(last), 1e-9);
}

}  // namespace
