// dragonplot as a whole process on the simulated board.
#include "whole_process.h"

namespace {

// 200 steps per millimetre: a move of 2 x 0.75 mm is 300 steps, which the
// engine steps with 298 pulses. X_DIR is high for -X, Y_DIR high for +Y.
const std::string config = "200 1.0 0\n200 1.0 1\n";

// The moves of the log: "+X", "-Y" and so on, one per segment that pulsed.
std::vector<std::string> moves_of(const std::vector<logged_segment>& segments) {
  std::vector<std::string> moves;
  for (const logged_segment& s : segments) {
    if (s.x_pulses > 0) {
      moves.push_back((s.x_dir == 0 ? "+X " : "-X ") + std::to_string(s.x_pulses));
    }
    if (s.y_pulses > 0) {
      moves.push_back((s.y_dir == 1 ? "+Y " : "-Y ") + std::to_string(s.y_pulses));
    }
  }
  return moves;
}

}  // namespace

using Dragonplot = WholeProcess;

TEST_F(Dragonplot, OrderMinusFiveShowsTheWholeDialogue) {
  write_config(config);
  const program_run r = run(dragonplot_program(), "-5\n0.75\n400\nY\n");
  EXPECT_EQ(r.result.exit_code, 0);
  EXPECT_EQ(r.result.err, "");
  EXPECT_EQ(without_clock(r.result.out),
            "\nDragon Curve\n\n"
            "Input Dragon Curve order n (int 5): "
            "\nInput c (float 0.75 mm): "
            "\nInput stepper motor delay (int 400): "
            "\n\n"
            "Dragon curve order:      -5\n"
            "c:                        0.750 mm\n"
            "Stepper motor delay:    400 delay units\n\n"
            "stepsx mmx dirx:        200     1.000   0\n"
            "stepsy mmy diry:        200     1.000   1\n"
            "\nStart milling or plotting (Y/n return)? "
            "\n"
            "Start time: <stamp>\n\n"
            "       1\n\n"
            "Stop time:  <stamp>\n\n"
            "Elapsed clock time: <elapsed>\n"
            "\n     0.00000\n");
  EXPECT_TRUE(logged_segments(r.log).empty());
  EXPECT_EQ(r.port, "00000000");
}

TEST_F(Dragonplot, OrderZeroMakesTheFifteenKnownMoves) {
  write_config(config);
  const program_run r = run(dragonplot_program(), "0 0.75 1 Y");
  const std::vector<logged_segment> segments = logged_segments(r.log);
  EXPECT_EQ(segments.size(), 31U);
  const std::vector<std::string> expected = {
      "+Y 298", "+X 298", "+X 298", "+X 298", "-Y 298", "-Y 298", "+X 298", "+X 298",
      "-Y 298", "-X 298", "-X 298", "-Y 298", "-Y 298", "-Y 298", "+X 298"};
  EXPECT_EQ(moves_of(segments), expected);
  EXPECT_NE(without_clock(r.result.out).find("Start time: <stamp>\n\n      32\n\nStop time:  "),
            std::string::npos);
  EXPECT_TRUE(r.result.out.ends_with(total_line_for(r.log, 1, 1)));
  EXPECT_EQ(r.port, "00000000");
}

TEST_F(Dragonplot, SegmentCountsProgressLinesAndEndPoints) {
  struct row {
    const char* order;
    std::size_t segments;
    const char* walk_output;  // between the start line and the stop line
    bool end_known;  // the end point of the curve, in moves of 2c
    int net_x_moves, net_y_moves;
  };
  write_config(config);
  for (const row& c : {
           row{"-4", 1, "       2\n\n", true, 0, 0},
           row{"-3", 3, "       4\n\n", true, 0, 1},
           row{"2", 127, "     128\n\n", false, 0, 0},
           row{"5", 1023,
               "     128\n     256\n     384\n     512\n     640\n     768\n     896\n    1024\n\n", true, 0, 31},
       }) {
    SCOPED_TRACE(c.order);
    const program_run r = run(dragonplot_program(), std::string(c.order) + " 0.75 0 Y");
    EXPECT_EQ(r.result.exit_code, 0);
    const std::vector<logged_segment> segments = logged_segments(r.log);
    EXPECT_EQ(segments.size(), c.segments);
    int net_x = 0;
    int net_y = 0;
    for (const logged_segment& s : segments) {
      net_x += s.x_dir == 0 ? s.x_pulses : -s.x_pulses;
      net_y += s.y_dir == 1 ? s.y_pulses : -s.y_pulses;
    }
    if (c.end_known) {
      EXPECT_EQ(net_x, 298 * c.net_x_moves);
      EXPECT_EQ(net_y, 298 * c.net_y_moves);
    }
    EXPECT_NE(without_clock(r.result.out)
                  .find(std::string("Start time: <stamp>\n\n") + c.walk_output + "Stop time:  "),
              std::string::npos)
        << r.result.out;
    EXPECT_EQ(r.port, "00000000");
  }
}

TEST_F(Dragonplot, UnequalAxesBothWaysWithADelayMatchFiguresComputedApart) {
  // -300 steps per 2 mm on X (-150 steps/mm, X_DIR low for +X), 100 steps
  // per -1 mm on Y (-100 steps/mm, Y_DIR high for +Y): a move of 2 x 0.25
  // mm is 75 steps on X, 50 on Y, each turned by its negative calibration;
  // Y's delay of 3 is scaled by 1.5 to 5. The expected figures are those of
  // tests/curves/golden_figures.py (its dragonplot-run table), a separate
  // computation of the dragon, the engine and the pacing.
  write_config("-300 2.0 0\n100 -1.0 1\n");
  const program_run r = run(dragonplot_program(), "3 0.25 3 Y\n");
  EXPECT_EQ(r.result.exit_code, 0);
  EXPECT_NE(without_clock(r.result.out)
                .find("Start time: <stamp>\n\n     128\n     256\n\nStop time:  <stamp>\n"),
            std::string::npos)
      << r.result.out;
  EXPECT_EQ(logged_segments(r.log).size(), 255U);
  const pulses_by_level pulses = pulses_by_direction_level(r.log);
  EXPECT_EQ(pulses.x[0], 2920) << "X towards +";
  EXPECT_EQ(pulses.x[1], 1752) << "X towards -";
  EXPECT_EQ(pulses.y[1], 1536) << "Y towards +";
  EXPECT_EQ(pulses.y[0], 1488) << "Y towards -";
  EXPECT_TRUE(r.result.out.ends_with("\n135210.14851\n")) << r.result.out;
  EXPECT_EQ(r.port, "00000000");
}

TEST_F(Dragonplot, RefusedAnswersEndTheRunWithTheDriversOn) {
  struct row {
    const char* name;
    const char* input;
    const char* message;
  };
  write_config(config);
  for (const row& c : {
           row{"order not a number", "five 0.75 0 Y", "\n\nThe answer is not a number. Program terminated.\n\n"},
           row{"c not a number", "5 c 0 Y", "\n\nThe answer is not a number. Program terminated.\n\n"},
           row{"end of input", "5 0.75", "\n\nNo answer: end of input. Program terminated.\n\n"},
           row{"order beyond 32 bits", "-2147483649 0.75 0 Y",
               "\n\nThe answer is out of range. Program terminated.\n\n"},
           row{"order too large", "26 0.75 0 Y",
               "\n\nDragon curve order too large: the largest order is 25. Program terminated.\n\n"},
           row{"largest 32-bit order", "2147483647 0.75 0 Y",
               "\n\nDragon curve order too large: the largest order is 25. Program terminated.\n\n"},
       }) {
    SCOPED_TRACE(c.name);
    const program_run r = run(dragonplot_program(), c.input);
    EXPECT_EQ(r.result.exit_code, 0);
    EXPECT_EQ(r.result.err, "");
    EXPECT_TRUE(r.result.out.ends_with(c.message)) << r.result.out;
    EXPECT_EQ(r.result.out.find("Start time"), std::string::npos);
    EXPECT_EQ(r.port, "00100100");
    EXPECT_EQ(r.log, power_up_calls());
  }
}
