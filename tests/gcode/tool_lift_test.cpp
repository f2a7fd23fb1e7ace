// Which moves of a program draw: the lift rule chosen by the program's
// words, and each rule's reading of up and down, move by move.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>

#include "gcode_reader.h"
#include "tool_lift.h"

namespace {

// The moves that move the tool, as 'd' for drawn and 't' for travel.
std::string drawn_moves(const gcode_program& program) {
  std::string marks;
  for (const gcode_move& move : program.moves) {
    if (moves_the_tool(move.kind)) {
      marks += move.draws ? 'd' : 't';
    }
  }
  return marks;
}

TEST(ToolLift, EachConventionIsReadByItsRuleInOrderOfPrecedence) {
  struct row {
    const char* what;
    const char* program;
    lift_rule rule;
    const char* marks;
  };
  const row rows[] = {
      {"Z lifts", "G1 Z1\nX1\nZ0\nX2\nZ-1\nX3\nZ0.01\nX4\n", lift_rule::z, "tddt"},
      {"no Z yet counts as up", "G1 X1\nZ-1\nX2\nZ1\n", lift_rule::z, "td"},
      {"a move with Z draws as the Z it ends at", "G1 Z1\nX1 Z-1\nX2 Z1\n", lift_rule::z, "dt"},
      {"incremental Z", "G91 G1 Z1\nX1\nZ-1\nX1\n", lift_rule::z, "td"},
      {"G92 Z names the tool's height", "G1 Z1\nG92 Z-1\nG1 X1\nZ0.5\nX2\n",
       lift_rule::z, "dt"},
      {"G28 with Z takes the tool home, up", "G1 Z1\nZ-1\nX1\nG28 G91 Z0\nG90 G1 X2\n", lift_rule::z,
       "dt"},
      {"Z wins over a spindle", "M3 S1000\nG1 Z1\nX1\nZ-1\nX2\n", lift_rule::z, "td"},
      {"Z only above 0 is no lift: the spindle rules", "G0 Z5\nM3 S1\nG1 X1\nM5\nG1 X2\n",
       lift_rule::spindle, "dt"},
      {"M3, S0 and M5", "G1 X1\nM3 S100\nX2\nS0\nX3\nS1\nX4\nM5\nX5\nM4\nX6\n",
       lift_rule::spindle, "tdtdtd"},
      {"M3 without S", "M3\nG1 X1\n", lift_rule::spindle, "d"},
      {"M300", "M300 S50\nG1 X1\nM300 S30\nX2\nM300 S50\nX3\n", lift_rule::m300, "tdt"},
      {"M300 wins over a spindle", "M3 S1\nM300 S50\nG1 X1\nM300 S30\nX2\n", lift_rule::m300,
       "td"},
      {"the moves alone", "G0 X1\nG1 X2\nG2 X4 I1 J0\nG0 X0\n", lift_rule::moves, "tddt"},
      {"G0 travels in every rule", "G1 Z-1\nG0 X1\nM3 S1\nM300 S30\nG0 X2\nZ1\nX3\n",
       lift_rule::z, "ttt"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    const gcode_reading reading = read_gcode_text(r.program, "part.nc");
    ASSERT_EQ(reading.error, "");
    EXPECT_EQ(reading.program.summary.lift, r.rule);
    EXPECT_EQ(drawn_moves(reading.program), r.marks);
  }
}

TEST(ToolLift, M300TakesOnlyItsTwoLevels) {
  const std::pair<const char*, const char*> rows[] = {
      {"G1 X1\nM300 S40\n", "part.nc:2: S40: M300 takes S30 (tool down) or S50 (tool up)"},
      {"G1 X1\nM300\n", "part.nc:2: M300: M300 takes S30 (tool down) or S50 (tool up)"},
  };
  for (const auto& [program, error] : rows) {
    EXPECT_EQ(read_gcode_text(program, "part.nc").error, error);
  }
}

// Strokes begin where the tool goes down; it is raised before a stop and
// at the end; lengths are split by drawn and travel, arcs along the arc.
TEST(ToolLift, StrokesLiftsAndLengths) {
  const gcode_reading reading = read_gcode_text(
      "G0 X10\nG1 X20\nG4 P1\nG1 Y10\nM0\nG1 Y20\nG0 X0 Y0\nG1 X-10\nG2 X10 Y0 I10 J0\n", "p.nc");
  ASSERT_EQ(reading.error, "");
  const lift_figures figures = measure_lifts(reading.program);
  EXPECT_EQ(figures.strokes, 3);
  EXPECT_EQ(figures.lifts, 3);
  const double half_circle = 3.14159265358979323846 * 10.0;
  EXPECT_DOUBLE_EQ(figures.drawn_mm, 10.0 + 10.0 + 10.0 + 10.0 + half_circle);
  EXPECT_DOUBLE_EQ(figures.travel_mm, 10.0 + std::hypot(20.0, 20.0));
}

}  // namespace
