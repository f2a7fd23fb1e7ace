// Exact stepping: golden moves, whole steps spread evenly, rounding, pulse trains.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "exact_step.h"
#include "motion_state.h"
#include "pacing_delay.h"
#include "recording_output.h"

namespace {

motion_state calibrated() {
  motion_state motion;
  motion.kx = 1.0;
  motion.ky = 1.0;
  motion.dir_x = 0;
  motion.dir_y = 1;
  motion.delay_x = 1;  // distinct delays: the waits show which axis paced
  motion.delay_y = 2;
  return motion;
}

recording_output output_for(const motion_state& motion) {
  recording_output out;
  out.dir_x = motion.dir_x;
  out.dir_y = motion.dir_y;
  return out;
}

}  // namespace

TEST(ExactStep, GoldenMovesFromTheOrigin) {
  struct row {
    whole_steps target;
    const char* calls;
  };
  for (const row& c : {
           row{{3, 4}, "S dx0 dy1 X p1 Y p2 X p1 Y p2 Y p2 X p1 Y p2"},
           row{{1, 3}, "S dx0 dy1 Y p2 X p1 Y p2 Y p2"},
           row{{2, 5}, "S dx0 dy1 Y p2 X p1 Y p2 Y p2 X p1 Y p2 Y p2"},
           row{{1, 2}, "S dx0 dy1 X p1 Y p2 Y p2"},  // a half rounds up: X at once
           row{{-5, 0}, "S dx1 dy1 X p1 X p1 X p1 X p1 X p1"},
           row{{0, -2}, "S dx0 dy0 Y p2 Y p2"},
           row{{-2, -1}, "S dx1 dy0 X p1 Y p2 X p1"},
           row{{0, 0}, "S dx0 dy1"},
       }) {
    SCOPED_TRACE(testing::Message() << "target " << c.target.x << ", " << c.target.y);
    motion_state motion = calibrated();
    recording_output out = output_for(motion);
    step_exact_through(out, motion, c.target);
    EXPECT_EQ(out.calls, c.calls);
    EXPECT_EQ(tracked_whole_steps(motion), c.target);
    EXPECT_EQ(motion.pos_x, static_cast<double>(c.target.x));
    EXPECT_EQ(motion.pos_y, static_cast<double>(c.target.y));
    EXPECT_EQ((whole_steps{out.x, out.y}), c.target);
  }
}

TEST(ExactStep, EveryMoveMakesExactlyItsWholeStepChangeSpreadEvenly) {
  // Long and lopsided moves, both ways, one after the other.
  motion_state motion = calibrated();
  recording_output out = output_for(motion);
  for (const whole_steps target : {whole_steps{1000, 1}, whole_steps{999, 1000}, whole_steps{-7, -3},
                                   whole_steps{-7, 12345}, whole_steps{0, 0}, whole_steps{1, -1}}) {
    SCOPED_TRACE(testing::Message() << "target " << target.x << ", " << target.y);
    const whole_steps from = tracked_whole_steps(motion);
    out.calls.clear();
    step_exact_through(out, motion, target);
    EXPECT_EQ((whole_steps{out.x, out.y}), target);

    // Each pulse is followed by one wait of its axis. The major axis pulses
    // once per iteration; by iteration i the minor axis has made its share
    // i |d| / N, rounded to the nearest (a half up).
    const std::int64_t change_x = std::abs(target.x - from.x);
    const std::int64_t change_y = std::abs(target.y - from.y);
    const std::int64_t n = std::max(change_x, change_y);
    std::istringstream calls(out.calls);
    std::string call;
    std::string expected_wait;
    std::int64_t done_x = 0;
    std::int64_t done_y = 0;
    while (calls >> call) {
      if (!expected_wait.empty()) {
        ASSERT_EQ(call, expected_wait);
        expected_wait.clear();
      } else if (call == "X" || call == "Y") {
        (call == "X" ? done_x : done_y) += 1;
        expected_wait = call == "X" ? "p1" : "p2";
        // The iteration this pulse belongs to, and the minor axis's
        // pulses due by then; X comes first in an iteration, so at an X
        // pulse Y has not yet had its turn.
        const bool x_major = change_x >= change_y;
        const std::int64_t i = x_major ? done_x : (call == "X" ? done_y + 1 : done_y);
        const std::int64_t minor_change = x_major ? change_y : change_x;
        const std::int64_t due_in = x_major && call == "X" ? i - 1 : i;
        const std::int64_t share = (2 * due_in * minor_change + n) / (2 * n);
        ASSERT_EQ(x_major ? done_y : done_x, share) << "iteration " << i;
      }
    }
    EXPECT_EQ(expected_wait, "");
    EXPECT_EQ(done_x, change_x);
    EXPECT_EQ(done_y, change_y);
  }
  EXPECT_EQ(out.segments, 6);
}

TEST(ExactStep, NearestStepRoundsHalvesAwayFromZero) {
  EXPECT_EQ(nearest_step(2.5), 3);
  EXPECT_EQ(nearest_step(-2.5), -3);
  EXPECT_EQ(nearest_step(2.4999999), 2);
  EXPECT_EQ(nearest_step(-0.4), 0);
  EXPECT_EQ(nearest_steps(0.0125, -0.00625, 80.0, 80.0), (whole_steps{1, -1}));
}

namespace {

// Takes a move along one axis as one train.
struct train_output : recording_output {
  void pulse_train(stepper_port::line step, std::int64_t count, double& pacing_total,
                   std::int32_t delay_units) {
    add(std::string(step == stepper_port::X_STEP ? "X" : "Y") + "*" + std::to_string(count) + " p" +
        std::to_string(delay_units));
    (step == stepper_port::X_STEP ? x : y) +=
        (step == stepper_port::X_STEP ? level_x == dir_x : level_y == dir_y) ? count : -count;
    for (std::int64_t k = 0; k < count; ++k) {
      ::pace(pacing_total, delay_units);
    }
  }
};

}  // namespace

TEST(ExactStep, AnOutputThatTakesTrainsGetsMovesAlongOneAxisAsOne) {
  struct row {
    whole_steps target;
    const char* calls;
  };
  for (const row& c : {
           row{{-5, 0}, "S dx1 dy1 X*5 p1"},
           row{{0, 3}, "S dx0 dy1 Y*3 p2"},
           row{{0, 0}, "S dx0 dy1"},
           row{{1, 2}, "S dx0 dy1 X p1 Y p2 Y p2"},  // both axes: pulse by pulse
       }) {
    SCOPED_TRACE(testing::Message() << "target " << c.target.x << ", " << c.target.y);
    motion_state motion = calibrated();
    motion_state paced_alone = calibrated();
    train_output out;
    out.dir_x = motion.dir_x;
    out.dir_y = motion.dir_y;
    recording_output alone = output_for(motion);
    step_exact_through(out, motion, c.target);
    step_exact_through(alone, paced_alone, c.target);
    EXPECT_EQ(out.calls, c.calls);
    EXPECT_EQ((whole_steps{out.x, out.y}), c.target);
    EXPECT_EQ(tracked_whole_steps(motion), c.target);
    EXPECT_EQ(motion.pacing_total, paced_alone.pacing_total);
  }
}

namespace {

// A recording output that follows the spread and ends the segment before
// the iteration stop_before (never when negative).
struct stopping_output : recording_output {
  std::int64_t stop_before = -1;
  std::string pulse_marks;  // "<X>" around each pulse's writes

  bool iteration_begins(std::int64_t iteration, std::int64_t) { return iteration != stop_before; }
  void pulse_begins(stepper_port::line step) {
    pulse_marks += step == stepper_port::X_STEP ? "<X" : "<Y";
  }
  void pulse_ends(stepper_port::line) { pulse_marks += ">"; }
};
static_assert(follows_iterations<stopping_output>);

// The pulses alone ("X Y X ..."), without directions, waits or segments.
std::string pulses_of(const std::string& calls) {
  std::istringstream words(calls);
  std::string word;
  std::string pulses;
  while (words >> word) {
    if (word == "X" || word == "Y") {
      pulses += pulses.empty() ? word : " " + word;
    }
  }
  return pulses;
}

std::string joined(const std::string& a, const std::string& b) {
  return a.empty() ? b : b.empty() ? a : a + " " + b;
}

}  // namespace

TEST(ExactStep, ASegmentStoppedBeforeAnyIterationAndTakenUpAgainMakesTheSamePulses) {
  for (const whole_steps target :
       {whole_steps{7, 3}, whole_steps{-5, 12}, whole_steps{9, -9}, whole_steps{0, 6}}) {
    motion_state whole_motion = calibrated();
    recording_output whole = output_for(whole_motion);
    step_exact_through(whole, whole_motion, target);
    const std::int64_t n = std::max(std::abs(target.x), std::abs(target.y));
    for (std::int64_t stop = 0; stop <= n; ++stop) {
      SCOPED_TRACE(testing::Message() << "target " << target.x << ", " << target.y << " stop "
                                      << stop);
      motion_state motion = calibrated();
      stopping_output first;
      first.dir_x = motion.dir_x;
      first.dir_y = motion.dir_y;
      first.stop_before = stop;
      const segment_point reached = step_exact_segment(first, motion, {0, 0}, target);
      EXPECT_EQ(reached, (segment_point{stop, false}));
      // The tool stands where the pulses made so far took it.
      EXPECT_EQ(tracked_whole_steps(motion), (whole_steps{first.x, first.y}));

      stopping_output rest;
      rest.dir_x = motion.dir_x;
      rest.dir_y = motion.dir_y;
      rest.x = first.x;
      rest.y = first.y;
      EXPECT_EQ(step_exact_segment(rest, motion, {0, 0}, target, reached),
                (segment_point{n, false}));
      EXPECT_EQ(joined(pulses_of(first.calls), pulses_of(rest.calls)), pulses_of(whole.calls));
      EXPECT_EQ(tracked_whole_steps(motion), target);
      EXPECT_EQ((whole_steps{rest.x, rest.y}), target);
      // Every pulse's two writes lie between its marks, and nothing else does.
      EXPECT_EQ(first.pulse_marks.size() + rest.pulse_marks.size(),
                3 * static_cast<std::size_t>(std::abs(target.x) + std::abs(target.y)));
    }
  }
}

TEST(ExactStep, AnIterationWhoseXPulseIsMadeGoesOnWithItsYPulse) {
  // Iteration 0 of (3, 3) pulses X then Y: a walk that stopped between them
  // takes the segment up again with Y.
  const whole_steps target{3, 3};
  motion_state motion = calibrated();
  recording_output rest = output_for(motion);
  rest.x = 1;
  step_exact_segment(rest, motion, {0, 0}, target, {0, true});
  EXPECT_EQ(pulses_of(rest.calls), "Y X Y X Y");
  EXPECT_EQ((whole_steps{rest.x, rest.y}), target);
  EXPECT_EQ(pulses_made(3, 3, {0, true}), (whole_steps{1, 0}));
  EXPECT_EQ(pulses_made(3, 3, {2, false}), (whole_steps{2, 2}));
  // The counts of a spread near the step range's width, where iteration x
  // change needs all 64 bits.
  const std::int64_t wide = 4294967292;
  EXPECT_EQ(pulses_made(wide, wide - 1, {wide - 1, false}), (whole_steps{wide - 1, wide - 2}));
  EXPECT_EQ(pulses_made(wide, 1, {wide / 2, false}), (whole_steps{wide / 2, 1}));
}
