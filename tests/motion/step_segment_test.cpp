// The plotters' stepping rule: pulses, directions, positions and the overlong segment.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <tuple>
#include <string>

#include "board_output.h"
#include "motion_state.h"
#include "pacing_delay.h"
#include "recording_board.h"

namespace {

// The writes of one segment in short: "dir 0 1" for the two direction
// levels, then "X" or "Y" for each well-formed pulse.
std::string segment_writes() {
  const auto& w = recording_board::writes();
  std::string text;
  if (w.size() < 2 || w[0].first != 1 || w[1].first != 4) {
    return "direction lines not written first";
  }
  text = "dir " + std::to_string(w[0].second) + " " + std::to_string(w[1].second);
  for (std::size_t i = 2; i + 1 < w.size(); i += 2) {
    const bool pulse = w[i].second == 1 && w[i + 1].second == 0 && w[i].first == w[i + 1].first;
    if (!pulse || (w[i].first != 0 && w[i].first != 3)) {
      return text + " malformed pulse";
    }
    text += w[i].first == 0 ? " X" : " Y";
  }
  if (w.size() % 2 != 0) {
    text += " dangling write";
  }
  return text;
}

// Positive moves write dir_x = 0 and dir_y = 1, negative ones the opposite levels. With both
// scales 1.0 the targets used below can be read directly as steps.
motion_state engine_at_origin() {
  motion_state state;
  state.kx = 1.0;
  state.ky = 1.0;
  state.dir_x = 0;
  state.dir_y = 1;
  state.delay_x = 1;  // distinct small delays: the total shows which axis paced
  state.delay_y = 2;
  return state;
}

// The total that pacing each pulse of the sequence in turn gives.
double total_for(const std::string& writes, const motion_state& state) {
  double total = 0.0;
  // The prefix "dir 0 1" is 7 characters long. The delays are paced in pulse order instead of
  // being multiplied by a count, because the caller compares doubles exactly and rounding depends
  // on the order.
  for (const char c : writes.substr(7)) {
    if (c == 'X') {
      pace(total, state.delay_x);
    } else if (c == 'Y') {
      pace(total, state.delay_y);
    }
  }
  return total;
}

}  // namespace

TEST(StepSegment, WorkedExamplesFromTheOrigin) {
  struct row {
    double target_x, target_y;
    const char* writes;
    double pos_x, pos_y;
  };
  const double s = 9.0 / std::sqrt(98.0);  // (7, 7): nine whole steps of the unit vector
  // An axis move of 10 gives 8 pulses though the position reaches 10, and a move of 2 gives none.
  // At 1.5 and 0.5 the fraction of the length is dropped: the position ends at 1 and stays at 0.
  for (const row& c : {
           row{10, 0, "dir 0 1 X X X X X X X X", 10, 0},
           row{-10, 0, "dir 1 1 X X X X X X X X", -10, 0},
           row{3, 4, "dir 0 1 X Y Y X Y", 3, 4},
           row{0, -10, "dir 0 0 Y Y Y Y Y Y Y Y", 0, -10},
           row{2, 0, "dir 0 1", 2, 0},
           row{1.5, 0, "dir 0 1", 1, 0},
           row{0.5, 0, "dir 0 1", 0, 0},
           row{0, 0, "dir 0 1", 0, 0},
           row{7, 7, "dir 0 1 X Y X Y X Y X Y X Y", 7 * s, 7 * s},
       }) {
    SCOPED_TRACE(testing::Message() << "target (" << c.target_x << ", " << c.target_y << ")");
    motion_state state = engine_at_origin();
    recording_board::clear();
    step_segment(state, c.target_x, c.target_y);
    const std::string writes = segment_writes();
    EXPECT_EQ(writes, c.writes);
    EXPECT_DOUBLE_EQ(state.pos_x, c.pos_x);
    EXPECT_DOUBLE_EQ(state.pos_y, c.pos_y);
    EXPECT_EQ(state.pacing_total, total_for(writes, state));
  }
}

TEST(StepSegment, PositionAdvancesByWholeUnitVectorsOnly) {
  motion_state state = engine_at_origin();
  recording_board::clear();
  step_segment(state, 7, 7);
  const double length = std::sqrt(7.0 * 7.0 + 7.0 * 7.0);
  // The unit component 7 / length is formed before the multiplication by 9; another order, such as
  // 63 / length, may round to a different last bit.
  EXPECT_EQ(state.pos_x, 0.0 + 9.0 * (7.0 / length));  // bit for bit
  EXPECT_EQ(state.pos_y, 0.0 + 9.0 * (7.0 / length));

  // A short segment's displacement is carried into the next one.
  state = engine_at_origin();
  // The first call leaves the position at 0, since 0.5 holds no whole step. The second then
  // measures a full step from 0 and ends at 1; had the first stored 0.5, only half a step would
  // remain.
  step_segment(state, 0.5, 0);
  step_segment(state, 1.0, 0);
  EXPECT_EQ(state.pos_x, 1.0);
}

// The state stands at the origin, so the target's sign is the difference's sign. A Y difference of
// only -0.25 with dir_y = 1 must already write 1 - 1 = 0.
TEST(StepSegment, DirectionLevelsFollowTheSignOfTheDifference) {
  struct row {
    int dir_x, dir_y;
    double target_x, target_y;
    int level_x, level_y;
  };
  for (const row& c : {
           row{0, 1, 0, 0, 0, 1},  // zero counts as positive
           row{1, 0, 0, 0, 1, 0},
           row{1, 0, -3, -3, 0, 1},  // negative: 1 - dir
           row{0, 1, 5, -0.25, 0, 0},
       }) {
    motion_state state = engine_at_origin();
    state.dir_x = c.dir_x;
    state.dir_y = c.dir_y;
    recording_board::clear();
    step_segment(state, c.target_x, c.target_y);
    const auto& w = recording_board::writes();
    ASSERT_GE(w.size(), 2U);
    EXPECT_EQ(w[0], (recording_board::line_write{1, c.level_x}));
    EXPECT_EQ(w[1], (recording_board::line_write{4, c.level_y}));
  }
}

namespace {

// EXPECT_EXIT runs its statement in a child process and checks only the exit status and standard
// error. The recorded writes live in the child's memory, so a handler prints them there as the
// process ends.
void print_writes_at_exit() {
  std::atexit([] {
    for (const auto& [line, level] : recording_board::writes()) {
      std::fprintf(stderr, "(%d,%d)", line, level);
    }
  });
}

}  // namespace

TEST(StepSegmentDeathTest, OverlongOrUndefinedSegmentsStopWithTheDriversOff) {
  // Directions first (a difference that is not a number counts as
  // negative), then the drivers switched off; no pulse, exit status 0.
  const char* after_directions = "\\(2,0\\)\\(5,0\\)\\(0,0\\)\\(1,0\\)\\(2,0\\)\\(3,0\\)\\(4,0\\)\\(5,0\\)\\(6,0\\)\\(7,0\\)$";
  motion_state state = engine_at_origin();
  recording_board::clear();
  // The comma operator registers the handler before step_segment, which does not return in these
  // cases. The anchors ^ and $ in the pattern leave no room for a pulse before or after the
  // switch-off.
  EXPECT_EXIT((print_writes_at_exit(), step_segment(state, NAN, 1.0)), testing::ExitedWithCode(0),
              std::string("^\\(1,1\\)\\(4,1\\)") + after_directions);
  EXPECT_EXIT((print_writes_at_exit(), step_segment(state, -3e9, 0.0)), testing::ExitedWithCode(0),
              std::string("^\\(1,1\\)\\(4,1\\)") + after_directions);
  EXPECT_EXIT((print_writes_at_exit(), step_segment(state, INFINITY, 0.0)), testing::ExitedWithCode(0),
              std::string("^\\(1,0\\)\\(4,1\\)") + after_directions);
}

// For (30, 40) the length gives n = 50 and u = (0.6, 0.8): 49 * 0.6 = 29.4 rounds up to 30, less 1
// is 29 pulses on X, and 49 * 0.8 = 39.2 gives 39 on Y.
TEST(StepSegment, PulseCountsMatchTheAccumulatorFormula) {
  // ceil((n - 1) |u|) - 1 pulses per axis, for directions that do not sit
  // on a rounding boundary; an axis move of L steps makes L - 2 pulses.
  for (const auto& [tx, ty, pulses_x, pulses_y] :
       {std::tuple{100.0, 0.0, 98, 0}, std::tuple{0.0, 57.0, 0, 55}, std::tuple{30.0, 40.0, 29, 39},
        std::tuple{-120.0, 50.0, 119, 49}}) {
    motion_state state = engine_at_origin();
    recording_board::clear();
    step_segment(state, tx, ty);
    const std::string writes = segment_writes();
    EXPECT_EQ(std::count(writes.begin(), writes.end(), 'X'), pulses_x) << tx << ", " << ty;
    EXPECT_EQ(std::count(writes.begin(), writes.end(), 'Y'), pulses_y) << tx << ", " << ty;
  }
}

// The delay is multiplied by kx / ky only when that ratio exceeds 1: 80 / 40 doubles 400 to 800,
// while 40 / 80 leaves 400. The row with -400 expects -799, which is what adding 0.5 to -800 and
// truncating towards zero gives.
TEST(MotionSetup, ScalesOnlyTheYDelay) {
  struct row {
    double kx, ky;
    std::int32_t delay, delay_y;
  };
  for (const row& c : {
           row{80, 40, 400, 800},
           row{100, 30, 30, 100},
           row{50, 50, 400, 400},
           row{40, 80, 400, 400},
           row{80, 40, -400, -799},
           row{0, 0, 400, 400},  // ratio not a number
       }) {
    EXPECT_EQ(scaled_delay_y(c.kx, c.ky, c.delay), c.delay_y) << c.kx << "/" << c.ky;
  }
}

TEST(MotionSetup, DerivesTheStateFromTheConfiguration) {
  const machine_config config{{400, 2.0, 1}, {200, 2.0, 0}};
  const motion_state state = motion_setup(config, 400);
  EXPECT_EQ(state.kx, 200.0);
  EXPECT_EQ(state.ky, 100.0);
  EXPECT_EQ(state.delay_x, 400);
  EXPECT_EQ(state.delay_y, 800);
  EXPECT_EQ(state.pos_x, 0.0);
  EXPECT_EQ(state.pos_y, 0.0);
  EXPECT_EQ(state.dir_x, 1);
  EXPECT_EQ(state.dir_y, 0);
  EXPECT_EQ(state.pacing_total, 0.0);
}

TEST(MotionSetup, RefusesWhatCannotRunWithoutWrapping) {
  struct row {
    machine_config config;
    std::int32_t delay;
    motion_refusal refusal;
  };
  // The rows also fix the order of the checks: with a zero ky and a delay of 2147484, the ratio is
  // named and not the delay. The scaled Y delay has the same bound: at a ratio of 10, 214748
  // becomes 2147480 and passes, 214749 becomes 2147490 and is refused.
  for (const row& c : {
           row{{{200, 1.0, 0}, {200, 1.0, 0}}, 2147483, motion_refusal::none},
           row{{{200, 1.0, 0}, {200, 1.0, 0}}, -2147483, motion_refusal::none},
           row{{{200, 1.0, 0}, {200, 1.0, 0}}, 2147484, motion_refusal::delay_out_of_range},
           row{{{200, 1.0, 0}, {200, 1.0, 0}}, -2147484, motion_refusal::delay_out_of_range},
           row{{{200, 0.0, 0}, {200, 1.0, 0}}, 400, motion_refusal::kx_not_finite},
           row{{{0, 0.0, 0}, {200, 1.0, 0}}, 400, motion_refusal::kx_not_finite},
           row{{{200, NAN, 0}, {200, 1.0, 0}}, 400, motion_refusal::kx_not_finite},
           row{{{200, 1.0, 0}, {200, INFINITY * 0, 0}}, 400, motion_refusal::ky_not_finite},
           row{{{200, 1.0, 0}, {0, 1.0, 0}}, 400, motion_refusal::ratio_not_finite},
           row{{{200, 1.0, 0}, {0, 1.0, 0}}, 0, motion_refusal::ratio_not_finite},
           row{{{200, 1e-300, 0}, {200, 1e300, 0}}, 0, motion_refusal::ratio_not_finite},
           row{{{200, 1.0, 0}, {0, 1.0, 0}}, 2147484, motion_refusal::ratio_not_finite},
           row{{{-200, 1.0, 0}, {0, 1.0, 0}}, 400, motion_refusal::none},  // ratio -inf: delay_y = delay
           row{{{0, 1.0, 0}, {0, 1.0, 0}}, 400, motion_refusal::none},  // ratio NaN: delay_y = delay
           row{{{2000, 1.0, 0}, {200, 1.0, 0}}, 214748, motion_refusal::none},
           row{{{2000, 1.0, 0}, {200, 1.0, 0}}, 214749, motion_refusal::delay_y_out_of_range},
           row{{{2000000000, 1.0, 0}, {1, 1.0, 0}}, 2, motion_refusal::delay_y_out_of_range},
       }) {
    EXPECT_EQ(check_motion_setup(c.config, c.delay), c.refusal)
        << c.config.x.steps << "/" << c.config.x.mm << " " << c.config.y.steps << "/"
        << c.config.y.mm << " delay " << c.delay;
  }
}
