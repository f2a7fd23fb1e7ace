// The preview's output: the writes it replays are those the plotters'
// output sends to the board, and what it adds (segments, path length, where
// the path leaves the travel) follows the steps.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "motion_state.h"
#include "preview_run.h"
#include "recording_board.h"
#include "step_engine.h"

namespace {

using pathreplay::axis;
using pathreplay::step_point;

// 1 step per millimetre on both axes, so steps and millimetres read alike.
machine_config one_step_per_mm(int dir_x, int dir_y) {
  return {{1, 1.0, dir_x}, {1, 1.0, dir_y}};
}

motion_state engine_for(const machine_config& config) {
  motion_state state = motion_setup(config, 0);
  return state;
}

TEST(PreviewRun, ReplaysExactlyTheWritesThePlottersSendToTheBoard) {
  const std::vector<step_target> targets = {
      {10, 0}, {10, -5}, {-3.5, 7.25}, {-3.5, 7.25}, {0.4, 0}, {250, 120}, {-80, -300}, {0, 0}};
  for (const auto& [dir_x, dir_y] : {std::pair{0, 1}, std::pair{1, 0}}) {
    const machine_config config = one_step_per_mm(dir_x, dir_y);
    recording_board::clear();
    motion_state board_motion = engine_for(config);
    for (const step_target& t : targets) {
      step_segment(board_motion, t.x, t.y);
    }
    pathreplay::port_replay from_board(dir_x, dir_y);
    from_board.start_levels((1U << stepper_port::X_ON) | (1U << stepper_port::Y_ON));
    for (const auto& [line, level] : recording_board::writes()) {
      from_board.write(line, level);
    }

    preview_run preview(config, true, nullptr, nullptr);
    motion_state preview_motion = engine_for(config);
    for (const step_target& t : targets) {
      step_segment_through(preview, preview_motion, t.x, t.y);
    }
    preview.finish();

    const auto& replayed = preview.replay();
    EXPECT_EQ(replayed.writes(), from_board.writes());
    EXPECT_EQ(replayed.pulses(axis::x), from_board.pulses(axis::x));
    EXPECT_EQ(replayed.pulses(axis::y), from_board.pulses(axis::y));
    EXPECT_EQ(replayed.path().end(), from_board.path().end());
    EXPECT_EQ(replayed.path().low(), from_board.path().low());
    EXPECT_EQ(replayed.path().high(), from_board.path().high());
    EXPECT_EQ(replayed.path().stretches(), from_board.path().stretches());
    EXPECT_EQ(preview.segments(), static_cast<std::int64_t>(targets.size()));
    EXPECT_EQ(preview_motion.pos_x, board_motion.pos_x);
    EXPECT_EQ(preview_motion.pos_y, board_motion.pos_y);
    EXPECT_EQ(preview_motion.pacing_total, 0.0);  // no wait was performed
  }
}

TEST(PreviewRun, PathLengthIsEachSegmentsStepsAsOneStraightMove) {
  // (10, 0): 8 X pulses, 8 mm. Then (3, 4) further: 2 X and 3 Y pulses,
  // sqrt(2^2 + 3^2) mm. 2 mm per step on X, 0.5 on Y in the second table.
  struct row {
    machine_config config;
    double length;
  };
  const row rows[] = {
      {one_step_per_mm(0, 1), 8.0 + std::sqrt(13.0)},
      {{{1, 2.0, 0}, {2, 1.0, 1}}, 16.0 + std::sqrt(16.0 + 2.25)},
      {{{-1, 2.0, 1}, {2, -1.0, 0}}, 16.0 + std::sqrt(16.0 + 2.25)},  // signs do not shorten it
  };
  for (const row& r : rows) {
    preview_run preview(r.config, false, nullptr, nullptr);
    motion_state motion = engine_for(one_step_per_mm(r.config.x.dir, r.config.y.dir));
    step_segment_through(preview, motion, 10.0, 0.0);
    step_segment_through(preview, motion, 13.0, 4.0);
    preview.finish();
    EXPECT_NEAR(preview.path_length_mm(), r.length, 1e-12);
    EXPECT_EQ(preview.segments(), 2);
  }
}

TEST(PreviewRun, NotesTheFirstStepOutsideTheTravel) {
  const machine_config config = one_step_per_mm(0, 1);
  const step_range x{-1, 5};
  const step_range y{-100, 100};
  preview_run preview(config, false, &x, &y);
  motion_state motion = engine_for(config);
  step_segment_through(preview, motion, 10.0, 0.0);   // X reaches 8: leaves at 6
  step_segment_through(preview, motion, -20.0, 0.0);  // leaves again at -2: not the first
  preview.finish();
  const travel_exit* left = preview.left_travel();
  ASSERT_NE(left, nullptr);
  EXPECT_EQ(left->at, (step_point{6, 0}));
  EXPECT_EQ(left->x_pulses_until, 6);
  EXPECT_EQ(left->y_pulses_until, 0);
  EXPECT_EQ(left->writes_until, 2 + 6 * 2);  // the two direction writes, six pulses

  preview_run inside(config, false, &x, &y);
  motion_state again = engine_for(config);
  step_segment_through(inside, again, 5.0, 0.0);  // 3 pulses
  step_segment_through(inside, again, 0.0, 0.0);
  EXPECT_EQ(inside.left_travel(), nullptr);
}

}  // namespace
