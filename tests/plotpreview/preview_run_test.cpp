// The preview's output: run through the plotters' own run sequence, it sees
// every call the run makes and replays the walk's writes as the board's
// library receives them; what it adds (segments, path length, where the
// path leaves the travel) follows the engine, not the order of the writes.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "board_output.h"
#include "figure.h"
#include "preview_report.h"
#include "preview_run.h"
#include "recording_board.h"
#include "run_plotter.h"
#include "step_engine.h"

namespace fs = std::filesystem;

namespace {

using pathreplay::axis;
using pathreplay::step_point;

std::vector<step_target> walked_targets = {{10, 0},   {10, -5},  {-3.5, 7.25}, {-3.5, 7.25},
                                           {0.4, 0},  {250, 120}, {-80, -300}, {0, 0}};

// A figure without a dialogue that steps the targets above.
struct fixed_figure {
  struct path {};
  static void prepare(path&, figure_arguments) {}
  static std::int32_t dialogue(path&) { return 0; }
  static void setup(path&, const motion_state&) {}
  template <typename Output>
  static void walk(Output& out, path&, motion_state& motion) {
    for (const step_target& t : walked_targets) {
      step_segment_through(out, motion, t.x, t.y);
    }
  }
  static void closing(const path&, const motion_state&) {}
};

// An output around another that counts the segments the engine announces
// and can change what reaches the inner output, as a changed port
// operation or engine would.
template <typename Inner>
struct altered_output : Inner {
  using Inner::Inner;
  static constexpr bool on_the_table = false;
  bool extra_power_up_write = false;  // one more write after the drivers go on
  bool y_direction_first = false;     // each segment's Y_DIR before its X_DIR
  int announced = 0;  // segments
  int held_x_dir = -1;

  void segment_begins() {
    ++announced;
    Inner::segment_begins();
  }
  void bit_out(stepper_port::line line, int level) {
    if (y_direction_first && line == stepper_port::X_DIR) {
      held_x_dir = level;
      return;
    }
    Inner::bit_out(line, level);
    if (y_direction_first && line == stepper_port::Y_DIR) {
      Inner::bit_out(stepper_port::X_DIR, held_x_dir);
    }
    if (extra_power_up_write && line == stepper_port::Y_ON && level == 1) {
      Inner::bit_out(stepper_port::SPARE_6, 0);
    }
  }
};

// Each test runs in a folder of its own holding a calibration.
class PreviewRun : public testing::Test {
 protected:
  void SetUp() override {
    folder = fs::temp_directory_path() / ("steptable-preview-run-" + std::to_string(getpid()));
    fs::create_directories(folder);
    std::ofstream(folder / "stepcfg2.txt") << "1 1.0 0\n1 1.0 1\n";
    previous = fs::current_path();
    fs::current_path(folder);
  }
  void TearDown() override {
    fs::current_path(previous);
    fs::remove_all(folder);
  }
  fs::path folder;
  fs::path previous;
};

TEST_F(PreviewRun, CountsEveryCallAndReplaysTheWritesTheBoardReceives) {
  for (const bool extra : {false, true}) {
    for (const bool swapped : {false, true}) {
      recording_board::clear();
      altered_output<board_output> board;  // the plotters' own output
      board.extra_power_up_write = extra;
      board.y_direction_first = swapped;
      fixed_figure::path path;
      const run_result on_board = run_plotter<fixed_figure>(board, path, {});

      altered_output<preview_run> preview(true, std::nullopt);
      preview.extra_power_up_write = extra;
      preview.y_direction_first = swapped;
      const run_result previewed = run_plotter<fixed_figure>(preview, path, {});

      const std::vector<std::string> calls = recording_board::call_texts();
      EXPECT_EQ(preview.calls(), static_cast<std::int64_t>(calls.size()));
      EXPECT_EQ(preview.calls(), 3 + 10 + 10 + preview.walk_calls() + (extra ? 1 : 0));
      EXPECT_EQ(preview.segments(), static_cast<std::int64_t>(walked_targets.size()));
      EXPECT_EQ(preview.segments(), board.announced);

      // The walk's writes, replayed from the board's own record.
      pathreplay::port_replay from_board(0, 1);
      from_board.start_levels((1U << stepper_port::X_ON) | (1U << stepper_port::Y_ON));
      const auto writes = recording_board::writes();
      const std::size_t walk_start = 10 + (extra ? 1 : 0);
      for (std::size_t i = walk_start; i + 10 < writes.size(); ++i) {
        from_board.write(writes[i].first, writes[i].second);
      }
      const auto& replayed = preview.replay();
      EXPECT_EQ(replayed.writes(), from_board.writes());
      EXPECT_EQ(replayed.pulses(axis::x), from_board.pulses(axis::x));
      EXPECT_EQ(replayed.pulses(axis::y), from_board.pulses(axis::y));
      EXPECT_EQ(replayed.path().stretches(), from_board.path().stretches());
      EXPECT_EQ(previewed.motion.pos_x, on_board.motion.pos_x);
      EXPECT_EQ(previewed.motion.pos_y, on_board.motion.pos_y);
      EXPECT_EQ(previewed.motion.pacing_total, 0.0);  // no wait was performed
    }
  }
}

// The preview's output made to take every pulse one by one, as the
// engine's loop makes them.
struct pulse_by_pulse : preview_run {
  using preview_run::preview_run;
  void pulse_train() = delete;
};

// The drivers' power-up and the walk, through the preview's output.
template <typename Preview = preview_run>
Preview walked(const machine_config& config, const std::vector<step_target>& targets,
               const std::optional<travel_box>& travel = std::nullopt) {
  Preview preview(false, travel);
  stepper_port::port_power_up(preview);
  preview.walk_begins(config);
  motion_state motion = motion_setup({{1, 1.0, config.x.dir}, {1, 1.0, config.y.dir}}, 0);
  for (const step_target& t : targets) {
    step_segment_through(preview, motion, t.x, t.y);
  }
  preview.walk_ends();
  return preview;
}

TEST(PreviewWalk, PathLengthIsEachSegmentsStepsAsOneStraightMove) {
  // (10, 0): 8 X pulses, 8 mm. Then (3, 4) further: 2 X and 3 Y pulses,
  // sqrt(2^2 + 3^2) mm. 2 mm per step on X, 0.5 on Y in the second table.
  struct row {
    machine_config config;
    double length;
  };
  const row rows[] = {
      {{{1, 1.0, 0}, {1, 1.0, 1}}, 8.0 + std::sqrt(13.0)},
      {{{1, 2.0, 0}, {2, 1.0, 1}}, 16.0 + std::sqrt(16.0 + 2.25)},
      {{{-1, 2.0, 1}, {2, -1.0, 0}}, 16.0 + std::sqrt(16.0 + 2.25)},  // signs do not shorten it
  };
  for (const row& r : rows) {
    const preview_run preview = walked(r.config, {{10.0, 0.0}, {13.0, 4.0}});
    EXPECT_NEAR(preview.path_length_mm(), r.length, 1e-12);
    EXPECT_EQ(preview.segments(), 2);
  }
}

TEST(PreviewWalk, TheLiftsSettleWaitsCountInTheEstimateApartFromTheProgramsDwells) {
  // As gcodeplot lifts: line 7 written, then the settle wait. Travel to
  // (10, 0), 8 mm; the tool down; a dwell of the program; a drawn move of
  // (2, 3) steps; the tool up; a write that leaves line 7 as it is, and a
  // dwell after it.
  const machine_config config{{1, 1.0, 0}, {1, 1.0, 1}};
  preview_run preview(false, std::nullopt);
  stepper_port::port_power_up(preview);
  preview.walk_begins(config);
  motion_state motion = motion_setup({{1, 1.0, 0}, {1, 1.0, 1}}, 0);
  step_segment_through(preview, motion, 10.0, 0.0);
  preview.bit_out(stepper_port::SPARE_7, 1);
  preview.dwell(0.03);
  preview.dwell(2.0);
  step_segment_through(preview, motion, 13.0, 4.0);
  preview.bit_out(stepper_port::SPARE_7, 0);
  preview.dwell(0.05);
  preview.bit_out(stepper_port::SPARE_7, 0);
  preview.dwell(1.0);
  preview.walk_ends();

  EXPECT_DOUBLE_EQ(preview.settle_seconds(), 0.08);
  EXPECT_EQ(preview.settle_waits(), 2);
  EXPECT_DOUBLE_EQ(preview.dwell_seconds(), 3.0);
  EXPECT_DOUBLE_EQ(preview.replay().lengths().tool_up_mm, 8.0);
  EXPECT_DOUBLE_EQ(preview.replay().lengths().tool_down_mm, std::sqrt(13.0));

  // With no time for pulses and calls, the estimate is the waits alone.
  preview_facts facts;
  facts.config = config;
  facts.call_time_given = true;
  const std::string report = preview_report(facts, preview);
  for (const char* line :
       {"Estimated duration: 0:00:03 (3.080 s)", "  dwells:      3.000 s: ",
        "  lift:        0.080 s: 2 settle waits",
        "Tool lift (line 7): drawn 3.6056 mm with the tool down, travel 8.0000 mm with the "
        "tool up"}) {
    EXPECT_NE(report.find(line), std::string::npos) << line << "\n" << report;
  }
}

TEST(PreviewWalk, NotesTheFirstStepOutsideTheTravel) {
  const machine_config config{{1, 1.0, 0}, {1, 1.0, 1}};
  const travel_box box{-1.0, 5.0, -100.0, 100.0};
  // X reaches 8: leaves at 6; then leaves again at -2, not the first time.
  const preview_run left = walked(config, {{10.0, 0.0}, {-20.0, 0.0}}, box);
  const travel_exit* exit = left.left_travel();
  ASSERT_NE(exit, nullptr);
  EXPECT_EQ(exit->at, (step_point{6, 0}));
  EXPECT_EQ(exit->x_pulses_until, 6);
  EXPECT_EQ(exit->y_pulses_until, 0);
  EXPECT_EQ(exit->calls_until, 10 + 2 + 6 * 2);  // power-up, directions, six pulses

  EXPECT_EQ(walked(config, {{5.0, 0.0}, {0.0, 0.0}}, box).left_travel(), nullptr);
}

TEST(PreviewWalk, PulseTrainsAlongOneAxisAreThePulsesOneByOne) {
  const std::vector<step_target> path = {{40, 0},   {40, -30}, {-25, -30}, {-25, 12},
                                         {7, 12},   {7, 12},   {7.5, 3.25}, {7.5, 300},
                                         {1.5, 300}, {1.5, 0}};
  const travel_box boxes[] = {
      {-100.0, 100.0, -100.0, 400.0},  // never left
      {-1.0, 5.0, -100.0, 400.0},      // left along X in the first train
      {-100.0, 100.0, -10.0, 400.0},   // left along Y
      {-30.0, -20.0, -100.0, 400.0},   // the start is outside
      {-100.0, 100.0, -100.0, 250.0},  // left late, in a long Y train
  };
  for (const machine_config& config :
       {machine_config{{1, 1.0, 0}, {1, 1.0, 1}}, machine_config{{1, 1.0, 1}, {1, 1.0, 0}}}) {
    for (const travel_box& box : boxes) {
      const preview_run trains = walked(config, path, box);
      const pulse_by_pulse single = walked<pulse_by_pulse>(config, path, box);
      EXPECT_EQ(trains.calls(), single.calls());
      EXPECT_EQ(trains.replay().writes(), single.replay().writes());
      EXPECT_EQ(trains.replay().pulses(axis::x), single.replay().pulses(axis::x));
      EXPECT_EQ(trains.replay().pulses(axis::y), single.replay().pulses(axis::y));
      EXPECT_EQ(trains.replay().path().stretch_count(), single.replay().path().stretch_count());
      EXPECT_EQ(trains.replay().path().low(), single.replay().path().low());
      EXPECT_EQ(trains.replay().path().high(), single.replay().path().high());
      EXPECT_EQ(trains.path_length_mm(), single.path_length_mm());
      ASSERT_EQ(trains.left_travel() == nullptr, single.left_travel() == nullptr) << box.x_min;
      if (trains.left_travel() != nullptr) {
        const travel_exit& a = *trains.left_travel();
        const travel_exit& b = *single.left_travel();
        EXPECT_EQ(a.at, b.at);
        EXPECT_EQ(a.x_pulses_until, b.x_pulses_until);
        EXPECT_EQ(a.y_pulses_until, b.y_pulses_until);
        EXPECT_EQ(a.calls_until, b.calls_until);
      }
    }
  }
}

TEST(StepPath, StepsInOneCallAreStepsOneByOne) {
  constexpr std::int64_t longest = 2147483647;
  for (const std::int64_t count : {std::int64_t{1}, std::int64_t{5}, longest - 3, longest + 10}) {
    pathreplay::step_path whole;
    pathreplay::step_path single;
    whole.step(axis::x, 1);
    single.step(axis::x, 1);
    whole.steps(axis::x, 1, count);
    whole.steps(axis::y, -1, 3);
    if (count < 100) {
      for (std::int64_t i = 0; i < count; ++i) {
        single.step(axis::x, 1);
      }
      for (int i = 0; i < 3; ++i) {
        single.step(axis::y, -1);
      }
      EXPECT_EQ(whole.stretches(), single.stretches());
    } else {
      // A stretch holds at most the 32-bit count; the rest starts another.
      const std::vector<pathreplay::stretch> expected = {
          {static_cast<std::int32_t>(std::min(count + 1, longest)), axis::x},
          {static_cast<std::int32_t>(count + 1 - std::min(count + 1, longest)), axis::x},
          {-3, axis::y}};
      std::vector<pathreplay::stretch> got = whole.stretches();
      if (count + 1 <= longest) {
        EXPECT_EQ(got, (std::vector<pathreplay::stretch>{expected[0], expected[2]}));
      } else {
        EXPECT_EQ(got, expected);
      }
    }
    EXPECT_EQ(whole.end(), (step_point{count + 1, -3}));
    EXPECT_EQ(whole.high(), (step_point{count + 1, 0}));
    EXPECT_EQ(whole.low(), (step_point{0, -3}));
  }
}

}  // namespace
