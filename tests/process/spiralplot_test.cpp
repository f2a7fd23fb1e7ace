// spiralplot as a whole process on the simulated board.
#include <regex>

#include "whole_process.h"

namespace {

// 20 steps per millimetre keeps the runs short.
const std::string config = "20 1.0 0\n20 1.0 1\n";
const std::string config_echo =
    "stepsx mmx dirx:         20     1.000   0\n"
    "stepsy mmy diry:         20     1.000   1\n";
// The prompts after the first run together because piped answers are not echoed.
const std::string prompts =
    "\nSpiral Curve\n"
    "------------\n\n"
    "Input max spiral radius x (float mm): "
    "Input max spiral radius y (float mm): "
    "\nInput number of spiral revolutions (float): "
    "\nInput number of straight lines per revolution (int 200): "
    "\nInput stepper motor delay (int 400): ";

// The closing line looks like a progress line, so only its place, last of all, tells them apart.
struct spiral_lines {
  std::vector<std::string> progress;
  std::string closing;
};

// Collects the lines that start with a count and "v:", then moves the last one to closing. Output
// without such lines gives an empty result. If a run stopped before its closing line, its last
// progress line would be taken for it; SegmentCountsAndClosingLines rules that out by requiring
// the stop stamp right after it.
spiral_lines lines_of(const std::string& out) {
  // Progress lines pad the count to six places, the closing line to five; allowing up to five
  // leading spaces admits both.
  static const std::regex progress(R"(^ {0,5}\d+ v: .*$)");
  spiral_lines lines;
  std::istringstream text(out);
  for (std::string line; std::getline(text, line);) {
    if (std::regex_match(line, progress)) {
      lines.progress.push_back(line);
    }
  }
  if (!lines.progress.empty()) {
    lines.closing = lines.progress.back();  // the closing line has the same fields
    lines.progress.pop_back();
  }
  return lines;
}

}  // namespace

using Spiralplot = WholeProcess;

TEST_F(Spiralplot, ARunWithoutSegmentsShowsTheWholeDialogue) {
  write_config(config);
  // A space separates answers as well as a line end does: 3 is the y radius and 2 the revolutions.
  // An x radius of -5 is accepted but gives a walk without segments, so the closing line with
  // count 0 is the only position line.
  const program_run r = run(spiralplot_program(), "-5\n3 2\n200\n0\nY\n");
  EXPECT_EQ(r.result.exit_code, 0);
  EXPECT_EQ(r.result.err, "");
  EXPECT_EQ(without_clock(r.result.out),
            prompts +
                "\n\n"
                "Spiral radius x:          -5.000 mm\n"
                "Spiral radius y:           3.000 mm\n"
                "Spiral revolutions:      2.000\n"
                "Lines per rev:          200\n"
                "Stepper motor delay:      0 delay units\n\n" +
                config_echo +
                "\nStart milling or plotting (Y/n return)? "
                "Start time: <stamp>\n\n"
                "    0 v:   0.00000 x:     0.000 y:     0.000 rx:     0.000 ry:     0.000\n\n"
                "Stop time:  <stamp>\n\n"
                "Elapsed clock time: <elapsed>\n"
                "\n     0.00000\n");
  EXPECT_TRUE(logged_segments(r.log).empty());
  EXPECT_EQ(r.port, "00000000");
}

TEST_F(Spiralplot, SegmentCountsAndClosingLines) {
  struct row {
    const char* answers;
    std::size_t progress_lines;
    const char* closing_start;  // count and angle
    const char* closing_radii;
  };
  write_config(config);
  // Progress is printed at count 0 and every 20 segments, without the final count: 600 segments
  // give 0 to 580, which is 30 lines, and 1001 give 0 to 1000, which is 51. In the second row the
  // radius grows by 25 / 1000 = 0.025 a segment; rounding leaves it just short of 25 after 1000,
  // so one more segment ends at 25.025. In the third, 1.001 x 200 = 200.2 segments become 201, and
  // 201 x 10 / 200.2 gives 10.040.
  for (const row& c : {
           row{"50 50 3 200 0", 30, "  600 v:  18.84956", "rx:    50.000 ry:    50.000"},
           row{"25 25 5 200 0", 51, " 1001 v:  31.44734", "rx:    25.025 ry:    25.025"},
           row{"10 10 1.001 200 0", 11, "  201 v:   6.31460", "rx:    10.040 ry:    10.040"},
           row{"10 0 1 20 0", 1, "   20 v:   6.28319", "rx:    10.000 ry:     0.000"},
       }) {
    SCOPED_TRACE(c.answers);
    const program_run r = run(spiralplot_program(), std::string(c.answers) + " Y\n");
    EXPECT_EQ(r.result.exit_code, 0);
    const spiral_lines lines = lines_of(r.result.out);
    // Each row expects at least one progress line, so this assertion ends the test before front()
    // could be called on an empty list.
    ASSERT_EQ(lines.progress.size(), c.progress_lines);
    EXPECT_TRUE(lines.progress.front().starts_with("     0 v:   0.00000 x:     0.000 y:     0.000 rx:     0.000"));
    for (std::size_t i = 0; i < lines.progress.size(); ++i) {
      // stoi skips the padding and stops at the blank before "v:", leaving the count.
      EXPECT_EQ(std::stoi(lines.progress[i]), static_cast<int>(20 * i));
    }
    EXPECT_TRUE(lines.closing.starts_with(c.closing_start)) << lines.closing;
    // Start and end are compared separately, which leaves the x and y fields between them
    // unchecked.
    EXPECT_TRUE(lines.closing.ends_with(c.closing_radii)) << lines.closing;
    EXPECT_NE(r.result.out.find(lines.closing + "\n\nStop time:  "), std::string::npos);
    EXPECT_EQ(r.port, "00000000");
  }
}

TEST_F(Spiralplot, ThePacingTotalAddsTheWaitOfEveryPulse) {
  // 20 steps/mm on X, 10 on Y: Y's delay is scaled by 2.
  write_config("20 1.0 0\n10 1.0 1\n");
  // The nominal walk is 2 revolutions of 50 lines, 100 segments. X waits 2 units a pulse and Y 2 x
  // 20 / 10 = 4, the two delays given to total_line_for below.
  const program_run r = run(spiralplot_program(), "10 10 2 50 2 Y\n");
  const std::string out = r.result.out;
  EXPECT_TRUE(out.ends_with(total_line_for(r.log, 2, 4))) << out.substr(out.size() - 40);
  // 100 radius steps of 0.1 add up to just below 10: one segment more.
  EXPECT_EQ(logged_segments(r.log).size(), 101U);
}

TEST_F(Spiralplot, UnequalAxesBothWaysWithADelayMatchFiguresComputedApart) {
  // 300 steps per 5 mm on X (60 steps/mm, X_DIR high for +X), 50 steps per
  // 2 mm on Y (25 steps/mm, Y_DIR low for +Y): Y's delay of 1 is scaled by
  // 2.4 to 2. The expected lines, pulses and total are those of
  // tests/curves/golden_figures.py (its spiralplot-run table), a separate
  // computation of the spiral, the engine and the pacing.
  write_config("300 5.0 1\n50 2.0 0\n");
  // 1.5 revolutions of 40 lines make 60 segments, so a third of the way, at count 20, the radii
  // are 4 / 3 = 1.333 and 3 / 3 = 1.000 mm. The x and y columns are in steps, not millimetres: at
  // count 40, 2.667 mm x 60 steps is 160, close to the 159.780 shown.
  const program_run r = run(spiralplot_program(), "4 3 1.5 40 1 Y\n");
  EXPECT_EQ(r.result.exit_code, 0);
  EXPECT_NE(without_clock(r.result.out)
                .find("Start time: <stamp>\n\n"
                      "     0 v:   0.00000 x:     0.000 y:     0.000 rx:     0.000 ry:     0.000\n"
                      "    20 v:   3.14159 x:   -79.682 y:     0.236 rx:     1.333 ry:     1.000\n"
                      "    40 v:   6.28319 x:   159.780 y:    -0.272 rx:     2.667 ry:     2.000\n"
                      "   60 v:   9.42478 x:  -239.675 y:     0.537 rx:     4.000 ry:     3.000\n"
                      "\nStop time:  <stamp>\n"),
            std::string::npos)
      << r.result.out;
  const pulses_by_level pulses = pulses_by_direction_level(r.log);
  // The index is the level of the direction line. A move towards + has the level of the axis's own
  // flag, 1 for X and 0 for Y here, so the two axes use opposite indices for the same sense.
  EXPECT_EQ(pulses.x[1], 222) << "X towards +";
  EXPECT_EQ(pulses.x[0], 447) << "X towards -";
  EXPECT_EQ(pulses.y[0], 88) << "Y towards +";
  EXPECT_EQ(pulses.y[1], 89) << "Y towards -";
  EXPECT_TRUE(r.result.out.ends_with("\n 12910.70232\n")) << r.result.out;
  EXPECT_EQ(r.port, "00000000");
}

TEST_F(Spiralplot, RefusedAnswersEndTheRunWithTheDriversOn) {
  struct row {
    const char* name;
    const char* input;
    const char* message;
  };
  write_config(config);
  // The first three rows fail while the answers are being read. The others hold readable numbers
  // that make no usable walk: 200 x -3 is below 0, and 200 x 1e300 is far beyond the segment
  // limit, which is 2147483647 - 2048.
  for (const row& c : {
           row{"not a number", "ten 10 3 200 0 Y", "\n\nThe answer is not a number. Program terminated.\n\n"},
           row{"end of input", "10 10 3", "\n\nNo answer: end of input. Program terminated.\n\n"},
           row{"lines beyond 32 bits", "10 10 3 3000000000 0 Y",
               "\n\nThe answer is out of range. Program terminated.\n\n"},
           row{"no segments", "10 10 3 0 0 Y",
               "\n\nThe spiral has no segments: lines per revolution times revolutions must be above 0. "
               "Program terminated.\n\n"},
           row{"negative revolutions", "10 10 -3 200 0 Y",
               "\n\nThe spiral has no segments: lines per revolution times revolutions must be above 0. "
               "Program terminated.\n\n"},
           row{"endless walk", "1e300 10 1e300 200 0 Y",
               "\n\nThe spiral would need more segments than a walk may make (2147481599: "
               "2147483647 less a margin for rounding). Program terminated.\n\n"},
       }) {
    SCOPED_TRACE(c.name);
    const program_run r = run(spiralplot_program(), c.input);
    EXPECT_EQ(r.result.exit_code, 0);
    EXPECT_EQ(r.result.err, "");
    EXPECT_TRUE(r.result.out.ends_with(c.message)) << r.result.out;
    // These refusals come before the start stamp, so no segment has been stepped and the log ends
    // with the power-up.
    EXPECT_EQ(r.result.out.find("Start time"), std::string::npos);
    EXPECT_EQ(r.port, "00100100");
    EXPECT_EQ(r.log, power_up_calls());
  }
}

TEST_F(Spiralplot, ASegmentTooLongForTheEngineSwitchesTheDriversOff) {
  // An infinite radius: the first target point cannot be stepped to.
  write_config(config);
  // The segment count, 3 x 200 = 600, does not depend on the radius, so inf passes the checks that
  // refuse a walk beforehand and fails only when the first segment is to be stepped.
  const program_run r = run(spiralplot_program(), "inf 10 3 200 0 Y");
  EXPECT_EQ(r.result.exit_code, 0);
  EXPECT_EQ(r.result.err, "");
  EXPECT_TRUE(r.result.out.ends_with(
      "\n\nA segment of the path is too long for the stepping engine, or not a number "
      "(the limit is 2147483647 steps). Motors switched off. Program terminated.\n\n"))
      << r.result.out;
  // Unlike the refusals in the test above, a failure during the walk goes through power-down, so
  // the port ends low.
  EXPECT_EQ(r.port, "00000000");
}
