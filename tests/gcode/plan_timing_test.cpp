// The planned walk's timing without the clock: due times from the plan,
// waits the plan did not count, and the feed hold's detour to rest.
#include "plan_timing.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "gcode_path.h"
#include "gcode_plan.h"
#include "gcode_reader.h"
#include "gcode_table_output.h"
#include "motion_planner.h"
#include "plan_programs.h"
#include "stop_request.h"

namespace {

constexpr double steps_per_mm = 80.0;

motion_limits limits() {
  motion_limits l;
  l.max_speed_x = 50.0;
  l.max_speed_y = 50.0;
  l.acceleration_x = 500.0;
  l.acceleration_y = 500.0;
  l.junction_deviation_mm = 0.01;
  l.steps_per_mm_x = steps_per_mm;
  l.steps_per_mm_y = steps_per_mm;
  return l;
}

// Straight moves along X, each `length` long, at 20 mm/s.
motion_plan straight_moves(int count, double length) {
  program_builder program;
  for (int k = 1; k <= count; ++k) {
    program.line_to(k * length, 0.0, 20.0);
  }
  return plan_motion(program.moves, limits());
}

struct walked {
  std::vector<double> due_s;   // each iteration's
  double stopped_at_mm = 0.0;  // the distance along the whole path where it ended
};

// Walks the plan as the walk does, one iteration per step along X, asking
// for a hold before the iteration at hold_at_mm.
walked walk(const motion_plan& plan, double hold_at_mm) {
  plan_timing timing = start_timing(plan, 0);
  walked result;
  double before_mm = 0.0;
  for (std::size_t m = 0; m < plan.moves.size(); ++m) {
    segment_placed(timing, m, 1, 1);
    const auto n = static_cast<std::int64_t>(std::llround(plan.moves[m].length_mm * steps_per_mm));
    for (std::int64_t i = 0; i < n; ++i) {
      const double at_mm = before_mm + plan.moves[m].length_mm * static_cast<double>(i) / n;
      if (at_mm >= hold_at_mm && !holding(timing)) {
        begin_hold(timing, i, n);
      }
      if (!within_detour(timing, i, n)) {
        result.stopped_at_mm = at_mm;
        return result;
      }
      result.due_s.push_back(iteration_due_s(timing, i, n));
      iteration_made(timing, result.due_s.back(), 0);
    }
    before_mm += plan.moves[m].length_mm;
  }
  result.stopped_at_mm = before_mm;
  return result;
}

}  // namespace

TEST(PlanTiming, IterationsFollowThePlanAndAWaitItDidNotCountMovesTheRestLater) {
  const motion_plan plan = straight_moves(2, 10.0);
  plan_timing timing = start_timing(plan, 1'000'000'000);
  segment_placed(timing, 0, 1, 1);
  EXPECT_NEAR(iteration_due_s(timing, 799, 800), plan.moves[1].start_s, 1e-12);
  iteration_made(timing, iteration_due_s(timing, 799, 800), 0);
  // A settle of 0.5 s the plan knows nothing of: the next move starts after
  // it, at its planned pace.
  const std::int64_t settled_ns = wait_in_place(timing, 0.5);
  segment_placed(timing, 1, 1, 1);
  const double first_s = iteration_due_s(timing, 0, 800);
  EXPECT_GT(due_ns(timing.schedule, first_s), settled_ns);
  EXPECT_NEAR(static_cast<double>(due_ns(timing.schedule, first_s) - settled_ns) * 1e-9,
              first_s - plan.moves[1].start_s, 1e-9);
}

TEST(PlanTiming, AHoldBrakesToRestAlongThePathWithinTheLimits) {
  struct row {
    const char* what;
    motion_plan plan;
    double hold_at_mm;
  };
  // 20 mm/s braking at 500 mm/s^2 needs 0.4 mm.
  const row rows[] = {
      {"within one long move", straight_moves(1, 100.0), 50.0},
      {"through short moves", straight_moves(40, 0.1), 2.0},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    const walked run = walk(r.plan, r.hold_at_mm);
    EXPECT_NEAR(run.stopped_at_mm, r.hold_at_mm + 0.4, 2.0 / steps_per_mm);
    // The gaps between the iterations grow from the planned cruise's to
    // those of a tool coming to rest, never shorter than the plan's.
    const std::size_t held = static_cast<std::size_t>(std::llround(r.hold_at_mm * steps_per_mm));
    const double cruise_gap = 1.0 / (20.0 * steps_per_mm);
    for (std::size_t k = held + 1; k < run.due_s.size(); ++k) {
      EXPECT_GE(run.due_s[k] - run.due_s[k - 1], cruise_gap * (1.0 - 1e-6)) << k;
    }
    const double last_gap = run.due_s.back() - run.due_s[run.due_s.size() - 2];
    EXPECT_GT(last_gap, 5.0 * cruise_gap);  // nearly at rest
  }
}

namespace {

// Counts the X pulses and asks for a stop, as the operator's interrupt
// would, once `stop_after` are made.
struct stopping_board {
  static constexpr bool on_the_table = true;
  std::int64_t stop_after = 0;
  std::int64_t pulses = 0;

  void bit_out(stepper_port::line line, int level) {
    if (line == stepper_port::X_STEP && level == 1 && ++pulses == stop_after) {
      request_stop();
    }
  }
  void segment_begins() {}
  void pace(double&, std::int32_t) {}
  void dwell(double) {}
};

}  // namespace

TEST(PlanTiming, TheWalkOnTheTableHoldsAndEndsWhereTheToolStands) {
  struct row {
    const char* what;
    std::string program;
    std::int64_t stop_after;  // pulses, 80 per mm
    std::size_t next;         // the move the walk stands in or before
  };
  std::string short_moves = "G1 F1200\n";
  for (int k = 1; k <= 40; ++k) {
    short_moves += "X" + std::to_string(k * 0.1) + "\n";
  }
  const row rows[] = {
      {"within one long move", "G1 X10 F1200\n", 400, 0},
      {"through short moves", short_moves, 160, 24},  // 2 mm + 0.4 mm braking
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    const gcode_reading reading = read_gcode_text(r.program, "p.nc");
    table_settings settings;
    settings.acceleration_x = 500.0;
    settings.acceleration_y = 500.0;
    const motion_plan plan =
        plan_gcode({reading.program, settings, false, steps_per_mm, steps_per_mm});
    stopping_board board{r.stop_after};
    gcode_table_output<stopping_board> table{board};
    plan_timing timing = start_timing(plan, monotonic_now_ns());
    table.timing = &timing;
    gcode_walk_state walk;
    motion_state motion;
    motion.kx = steps_per_mm;
    motion.ky = steps_per_mm;
    clear_stop_request();
    gcode_walk_through(table, reading.program, walk, motion);
    clear_stop_request();
    EXPECT_TRUE(walk.stopped);
    EXPECT_EQ(walk.next, r.next);
    // 0.4 mm of braking beyond the request, to the step.
    EXPECT_NEAR(static_cast<double>(board.pulses - r.stop_after), 0.4 * steps_per_mm, 1.0);
    EXPECT_EQ(motion.pos_x, static_cast<double>(board.pulses));
  }
}

TEST(PlanTiming, AfterAProgramStopTheScheduleStartsFromTheOperatorsGoOn) {
  const motion_plan plan = straight_moves(2, 10.0);
  stopping_board board;
  gcode_table_output<stopping_board> table{board};
  plan_timing timing = start_timing(plan, monotonic_now_ns());
  table.timing = &timing;
  segment_placed(timing, 0, 1, 1);
  iteration_made(timing, plan.moves[1].start_s, monotonic_now_ns());
  // The operator took ten seconds: without a new anchor the next pulses
  // would all be overdue and come in a burst.
  timing.schedule.origin_ns -= 10'000'000'000;
  gcode_move stop;
  stop.kind = gcode_move_kind::stop;
  table.move_begins(stop);
  const std::int64_t went_on_ns = monotonic_now_ns();
  EXPECT_TRUE(table.may_go_on());
  segment_placed(timing, 1, 1, 1);
  EXPECT_GE(due_ns(timing.schedule, iteration_due_s(timing, 0, 800)), went_on_ns);
}

TEST(PlanTiming, AResumeStartsFromRestAndRejoinsThePlanWithoutAJump) {
  const motion_plan plan = straight_moves(2, 10.0);
  plan_timing timing = start_timing(plan, 0);
  segment_placed(timing, 0, 1, 1);
  // Stopped at 5 mm; going on at plan time 3 s.
  timing.plan_s = 3.0;
  follow_detour(timing, resume_from(plan, 0, 5.0, 3.0), false);
  const double cruise_gap = 1.0 / (20.0 * steps_per_mm);
  double last_s = 3.0;
  for (std::int64_t i = 400; i < 800; ++i) {
    ASSERT_TRUE(within_detour(timing, i, 800));
    const double due_s = iteration_due_s(timing, i, 800);
    EXPECT_GE(due_s - last_s, cruise_gap * (1.0 - 1e-6)) << i;  // never faster than the plan
    if (i == 400) {
      EXPECT_GT(due_s - last_s, 5.0 * cruise_gap);  // from rest
    }
    iteration_made(timing, due_s, due_ns(timing.schedule, due_s));
    last_s = due_s;
  }
  const std::int64_t detour_end_ns = due_ns(timing.schedule, last_s);
  segment_placed(timing, 1, 1, 1);
  EXPECT_FALSE(timing.on_detour);
  const double first_s = iteration_due_s(timing, 0, 800);
  EXPECT_NEAR(static_cast<double>(due_ns(timing.schedule, first_s) - detour_end_ns) * 1e-9,
              cruise_gap, 1e-6);
}
