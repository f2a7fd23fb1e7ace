// The plan of programs read from G-code: every limit kept, rest exactly
// where the walk stands, the feed each move asks for, and the waits the
// walk makes counted in the duration.
#include "gcode_plan.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gcode_reader.h"
#include "move_timing.h"
#include "plan_checks.h"
#include "tool_lift.h"

namespace {

constexpr double kx = 80.0;
constexpr double ky = 40.0;

table_settings planned_settings(bool lift) {
  table_settings settings;
  settings.acceleration_x = 1000.0;
  settings.acceleration_y = 600.0;
  settings.lift = lift;
  return settings;
}

gcode_program read(const std::string& text) {
  gcode_reading reading = read_gcode_text(text, "p.nc");
  EXPECT_EQ(reading.error, "") << text;
  return std::move(reading.program);
}

// "s" for each record the plan enters at rest, "." for the others.
std::string stands(const motion_plan& plan) {
  std::string text;
  for (const planned_move& move : plan.moves) {
    text += move.entry_mm_s == 0.0 ? 's' : '.';
  }
  return text;
}

std::string polyline_of_chords(int chords) {
  std::string text = "G1 F3000\n";
  for (int k = 1; k <= chords; ++k) {
    const double angle = k * 2.0 * plan_checks::pi / chords;
    text += "X" + std::to_string(20.0 * std::sin(angle)) + " Y" +
            std::to_string(20.0 - 20.0 * std::cos(angle)) + "\n";
  }
  return text;
}

struct program_row {
  const char* name;
  std::string text;
  bool lift;
  std::string stands;  // one letter per move, and one for the walk's end
  bool optional_stops = false;
};

const std::vector<program_row>& program_rows() {
  static const std::vector<program_row> rows = {
      {"straight moves at three feeds", "G1 X10 F600\nG1 X30 F3000\nG1 X35 F300\n", false, "s..s"},
      {"arcs between lines", "G1 X10 F3000\nG3 X10 Y20 I0 J10\nG2 X20 Y30 I10 J0\nG1 X30 Y30\n",
       false, "s...s"},
      {"a polyline of many short chords", polyline_of_chords(90), false,
       "s" + std::string(89, '.') + "s"},
      {"a zig-zag", "G1 F6000\nX1 Y5\nX2 Y0\nX3 Y5\nX4 Y0\nX5 Y5\n", false, "s....s"},
      {"a reversal", "G1 X10 F3000\nX0\nX10\n", false, "ssss"},
      {"a dwell", "G1 X10 F3000\nG4 P0.5\nG1 X20\n", false, "ssss"},
      {"a stop, and an optional stop skipped", "G1 X10\nM1\nG1 X20\nM0\nG1 X30\n", false, "s..sss"},
      {"an optional stop that pauses", "G1 X10\nM1\nG1 X20\n", false, "ssss", true},
      {"G93 moves", "G93 G1 X10 F30\nG2 X20 I5 F20\nG94 G1 X0\n", false, "s..s"},
      {"a lift", "G0 X10\nG1 X20\nG1 X30 Y1\nG0 X0\nG1 X1\n", true, "ss.sss"},
      {"a dwell while the tool is down", "G1 X10\nG4 P1\nG1 X20\n", true, "ssss"},
  };
  return rows;
}

}  // namespace

TEST(GcodePlan, ProgramsKeepEveryLimitAndStandWhereTheWalkStands) {
  for (const program_row& row : program_rows()) {
    SCOPED_TRACE(row.name);
    const gcode_program program = read(row.text);
    const table_settings settings = planned_settings(row.lift);
    const gcode_plan_input input{program, settings, row.optional_stops, kx, ky};
    std::vector<plan_request> requests;
    for_each_plan_request(input, [&requests](const plan_request& r) { requests.push_back(r); });
    const motion_plan plan = plan_gcode(input);
    plan_checks::expect_within_limits(requests, gcode_motion_limits(settings, kx, ky), plan);
    EXPECT_EQ(stands(plan), row.stands);

    // The walk's waits, counted apart: the dwells and a settle at each
    // lowering and raising of the tool.
    double moving_s = 0.0;
    for (const planned_move& move : plan.moves) {
      moving_s += move_duration(move);
    }
    const lift_figures lifts = measure_lifts(program);
    const double waits =
        program.summary.dwell_seconds + (row.lift ? lifts.strokes * settings.lift_down_settle +
                                                        lifts.lifts * settings.lift_up_settle
                                                  : 0.0);
    EXPECT_NEAR(plan.duration_s, moving_s + waits, 1e-9);
  }
}

TEST(GcodePlan, EachMoveCruisesAtTheFeedItAsks) {
  struct row {
    const char* text;
    double cruise_mm_s;
  };
  for (const row& c : {
           row{"G1 X100 F600\n", 10.0}, row{"G1 X100\n", 20.0},  // the table's feed, 1200 mm/min
           row{"G0 X100\n", 40.0},                               // the rapid speed
           row{"G20 G1 X4 F24\n", 10.16},
           row{"G93 G1 X100 F6\n", 10.0},  // 100 mm in a tenth of a minute
           row{"G1 X100 F60000\n", 50.0},  // the axis's own limit
       }) {
    SCOPED_TRACE(c.text);
    const gcode_program program = read(c.text);
    const table_settings settings = planned_settings(false);
    const motion_plan plan = plan_gcode({program, settings, false, kx, ky});
    EXPECT_NEAR(plan.moves[0].cruise_mm_s, c.cruise_mm_s, 1e-9);
  }
}

TEST(GcodePlan, AFeedOfZeroIsNamedWithItsLine) {
  EXPECT_EQ(gcode_feed_fault(read("G1 X1 F100\nG0 X2 F0\nG1 X3 F-5\n")),
            "3: F-5: a planned run needs a feed above 0");
  EXPECT_EQ(gcode_feed_fault(read("G93 G1 X1 F2\nG94 G1 X2\n")), "");
}
