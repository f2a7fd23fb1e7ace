// gcodeplot with a tool lift, as a whole process: the level of line 7 at
// every pulse of the board log, the settle waits in the signal trace, the
// safe order at the start, stops and the end, the table's settings and
// their refusals, and the programs that must never lift.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "port_wiring.h"
#include "whole_process.h"

namespace {

// 200 steps per millimetre on both axes.
const std::string config = "200 1.0 0\n200 1.0 1\n";

// Short settle waits keep the runs quick; the trace checks them.
const std::vector<std::string> quick_lift = {"--lift", "--lift-down-settle", "0.05",
                                             "--lift-up-settle", "0.03"};

// The pulses of a run grouped by the level line 7 held while they were
// made: each group is the pulses between two changes of line 7.
struct level_run {
  int level = 0;
  int pulses = 0;
  friend bool operator==(const level_run&, const level_run&) = default;
};

std::ostream& operator<<(std::ostream& out, const level_run& run) {
  return out << "{" << run.level << ", " << run.pulses << "}";
}

struct lift_reading {
  std::vector<level_run> runs;
  int level_at_power_down = -1;  // line 7 when X_ON is first written low after a pulse
  int raises = 0;                // writes of line 7 high
};

lift_reading read_lift(const std::vector<std::string>& log) {
  lift_reading reading;
  int levels[stepper_port::line_count] = {};
  for (const std::string& entry : log) {
    int board = 0;
    int port = 0;
    int line = 0;
    int level = 0;
    if (std::sscanf(entry.c_str(), "cbDBitOut %d %d %d %d", &board, &port, &line, &level) != 4) {
      continue;
    }
    const bool rising = levels[line] == 0 && level == 1;
    levels[line] = level;
    reading.raises += line == stepper_port::TOOL_DOWN && level == 1 ? 1 : 0;
    const bool walked = !reading.runs.empty();
    if (walked && line == stepper_port::X_ON && level == 0 && reading.level_at_power_down < 0) {
      reading.level_at_power_down = levels[stepper_port::TOOL_DOWN];
    }
    if (rising && (line == stepper_port::X_STEP || line == stepper_port::Y_STEP)) {
      const int tool = levels[stepper_port::TOOL_DOWN];
      if (reading.runs.empty() || reading.runs.back().level != tool) {
        reading.runs.push_back({tool, 0});
      }
      ++reading.runs.back().pulses;
    }
  }
  return reading;
}

// The log without its writes of line 7 at the level given.
std::vector<std::string> without_tool_writes(const std::vector<std::string>& log, int level) {
  const std::string write = "cbDBitOut 0 10 7 " + std::to_string(level);
  std::vector<std::string> kept;
  for (const std::string& entry : log) {
    if (entry != write) {
      kept.push_back(entry);
    }
  }
  return kept;
}

class GcodeplotLift : public WholeProcess {
 protected:
  program_run plot(const std::string& file, std::vector<std::string> options,
                   const process_runner::environment& extra = {}) const {
    options.push_back(file);
    return run(program_file("gcodeplot"), "0 Y\n", extra, options);
  }
};

// One drawing, two strokes, written in each convention: travel to x 5,
// a stroke to x 15 then y 5, travel to x 20, a stroke to y 10, travel
// home. Where the convention allows, the travel is written as G1, so that
// only the lift's words tell it from a stroke.
TEST_F(GcodeplotLift, LineSevenIsHighForExactlyTheDrawnMovesInEachConvention) {
  struct row {
    const char* what;
    const char* program;
    const char* rule;  // as the summary names it
  };
  const row rows[] = {
      {"Z lifts, with a CAM preamble's spindle",
       "G21 G90\nS1000 M3\nG1 Z2\nX5\nZ-0.2\nX15\nY5\nZ2\nX20\nZ0\nY10\nZ2\nX0 Y0\nM5\n", "by Z"},
      {"laser: M3 S, M5 and S0",
       "M5\nG1 X5\nM3 S255\nG1 X15\nY5\nS0\nG1 X20\nS255\nG1 Y10\nM5\nG1 X0 Y0\n", "by M3/M5"},
      {"pen plotter: M300",
       "M300 S50\nG1 X5\nM300 S30\nG1 X15\nY5\nM300 S50\nG1 X20\nM300 S30\nG1 Y10\nM300 S50\n"
       "G1 X0 Y0\n",
       "by M300"},
      {"rapid moves alone", "G0 X5\nG1 X15\nY5\nG0 X20\nG1 Y10\nG0 X0 Y0\n", "by the moves"},
  };
  const std::vector<level_run> expected = {{0, 1000}, {1, 3000}, {0, 1000}, {1, 1000}, {0, 6000}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    write_config(config);
    write_file("part.nc", r.program);
    const program_run lifted = plot("part.nc", quick_lift);
    ASSERT_EQ(lifted.result.exit_code, 0) << lifted.result.out << lifted.result.err;
    const lift_reading reading = read_lift(lifted.log);
    EXPECT_EQ(reading.runs, expected);
    EXPECT_EQ(reading.level_at_power_down, 0);  // raised before the drivers go off
    EXPECT_EQ(lifted.port, "00000000");
    const std::string& out = lifted.result.out;
    EXPECT_NE(out.find(std::string("Tool lift:           read ") + r.rule), std::string::npos)
        << out;
    EXPECT_NE(out.find("Strokes:                  2 (2 lifts)\n"), std::string::npos) << out;
    EXPECT_NE(out.find("Drawn:               20.0 mm\n"), std::string::npos) << out;
    EXPECT_NE(out.find("Travel:              32.4 mm\n"), std::string::npos) << out;
  }
}

// The sample lifts with Z and starts its spindle with M3 as CAM tools do:
// it is read by Z, and its tool is down for exactly the moves that the
// same program without Z and M3 draws by its moves alone (all its travel
// is G0), one stroke for the frame and for each stroke of the letters.
TEST_F(GcodeplotLift, TheSampleDrawsByItsZLifts) {
  std::ifstream in(SAMPLE_GCODE, std::ios::binary);
  const std::string sample{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  ASSERT_NE(sample.find("M3"), std::string::npos);
  const std::string flat =
      std::regex_replace(std::regex_replace(sample, std::regex("Z-?[0-9.]+"), ""),
                         std::regex("S1000 M3"), "");
  write_config(config);
  write_file("sample.gcode", sample);
  write_file("flat.gcode", flat);
  const program_run by_z = plot("sample.gcode", quick_lift);
  const program_run by_moves = plot("flat.gcode", quick_lift);
  ASSERT_EQ(by_z.result.exit_code, 0) << by_z.result.out << by_z.result.err;
  ASSERT_EQ(by_moves.result.exit_code, 0) << by_moves.result.out << by_moves.result.err;
  EXPECT_NE(by_z.result.out.find("read by Z"), std::string::npos) << by_z.result.out;
  EXPECT_NE(by_moves.result.out.find("read by the moves"), std::string::npos);
  // Z means the lift now; the spindle's words still mean nothing.
  EXPECT_NE(by_z.result.out.find("Ignored words:       F 2, S 1, T 1, M3 1, M5 1, M6 1\n"),
            std::string::npos)
      << by_z.result.out;
  const lift_reading z = read_lift(by_z.log);
  EXPECT_EQ(z.runs, read_lift(by_moves.log).runs);
  EXPECT_EQ(z.raises, 8);
  ASSERT_FALSE(z.runs.empty());
  EXPECT_EQ(z.runs.front().level, 0);
  EXPECT_EQ(z.level_at_power_down, 0);
}

// The signal trace's changes of one line: time in nanoseconds and level.
// After each change of line 7, no step line changes before its settle
// wait has passed: the tool is down before it draws, up before it travels.
TEST_F(GcodeplotLift, NoPulseBeforeTheLiftHasSettled) {
  write_config(config);
  write_file("part.nc", "G0 X1\nG1 X2\nG0 X3\nG1 Y1\nG2 X3 Y3 I0 J1\nG0 X0 Y0\n");
  const program_run lifted = plot("part.nc", quick_lift, {{"BOARDSIM_VCD", folder + "/run.vcd"}});
  ASSERT_EQ(lifted.result.exit_code, 0) << lifted.result.out << lifted.result.err;
  // Wires are named from '!' up, one per line.
  std::map<char, trace_wire_changes> wires = trace_changes(read_file("run.vcd"));
  const trace_wire_changes& tool = wires['!' + stepper_port::TOOL_DOWN];
  ASSERT_EQ(tool.size(), 4U);  // two strokes: down, up, down, up
  std::vector<std::int64_t> steps;
  for (const char wire : {'!' + stepper_port::X_STEP, '!' + stepper_port::Y_STEP}) {
    for (const auto& change : wires[static_cast<char>(wire)]) {
      steps.push_back(change.first);
    }
  }
  ASSERT_FALSE(steps.empty());
  for (const auto& [at, level] : tool) {
    const std::int64_t settle_ns = level == 1 ? 50'000'000 : 30'000'000;
    for (const std::int64_t step : steps) {
      EXPECT_FALSE(step > at && step < at + settle_ns)
          << "a step " << (step - at) << " ns after line 7 went to " << level;
    }
  }
}

// A program that ends drawing has its tool raised before the drivers go
// off; a stop raises the tool while it waits, and a run that ends there
// leaves it up with the drivers on; a move beyond the step range is
// refused with the tool never lowered.
TEST_F(GcodeplotLift, TheToolIsUpAtTheEndStopsAndRefusals) {
  write_config(config);
  write_file("end.nc", "G0 X1\nG1 X2\n");
  const program_run ended = plot("end.nc", quick_lift);
  EXPECT_EQ(ended.result.exit_code, 0) << ended.result.out << ended.result.err;
  EXPECT_EQ(read_lift(ended.log).runs, (std::vector<level_run>{{0, 200}, {1, 200}}));
  EXPECT_EQ(read_lift(ended.log).level_at_power_down, 0);

  write_file("stop.nc", "G1 X1\nM0\nG1 X3\n");
  const program_run stopped = plot("stop.nc", quick_lift);
  EXPECT_EQ(stopped.result.exit_code, 3) << stopped.result.out << stopped.result.err;
  EXPECT_EQ(read_lift(stopped.log).runs, (std::vector<level_run>{{1, 200}}));
  EXPECT_EQ(stopped.log.back(), "cbDBitOut 0 10 7 0");
  EXPECT_EQ(stopped.port, "00101100");  // drivers on, the tool up

  write_file("far.nc", "G1 X1\nG1 X20000000\n");
  const program_run refused = plot("far.nc", quick_lift);
  EXPECT_EQ(refused.result.exit_code, 1);
  EXPECT_EQ(read_lift(refused.log).raises, 0);
  EXPECT_EQ(refused.port, "00100100");
}

// Without a lift the log is the one a table without a lift always had:
// the lift's run differs from it only by its writes of line 7.
TEST_F(GcodeplotLift, WithoutALiftOnlyTheLiftsWritesAreMissing) {
  write_config(config);
  write_file("part.nc", "G0 X5\nG1 X15\nY5\nG0 X20\nG1 Y10\nG4 P0.01\nG0 X0 Y0\n");
  const program_run plain = plot("part.nc", {});
  const program_run lifted = plot("part.nc", quick_lift);
  ASSERT_EQ(plain.result.exit_code, 0) << plain.result.err;
  ASSERT_EQ(lifted.result.exit_code, 0) << lifted.result.err;
  EXPECT_EQ(read_lift(plain.log).raises, 0);
  EXPECT_NE(plain.result.out.find("The table has no tool lift"), std::string::npos);
  // Power-up and power-down write line 7 low; the lift's own writes are
  // the only others.
  const std::vector<std::string> lows = {"cbDBitOut 0 10 7 0", "cbDBitOut 0 10 7 0"};
  std::vector<std::string> plain_lows;
  for (const std::string& entry : plain.log) {
    if (entry.rfind("cbDBitOut 0 10 7 ", 0) == 0) {
      plain_lows.push_back(entry);
    }
  }
  EXPECT_EQ(plain_lows, lows);
  EXPECT_EQ(without_tool_writes(without_tool_writes(lifted.log, 1), 0),
            without_tool_writes(plain.log, 0));
  EXPECT_EQ(lifted.log.size(), plain.log.size() + 4);

  // A file that turns the lift on, and an option that turns it off again.
  write_file("steptable.toml", "lift = true\nlift_down_settle = 0.01\nlift_up_settle = 0.01\n");
  EXPECT_EQ(read_lift(plot("part.nc", {}).log).raises, 2);
  EXPECT_EQ(plot("part.nc", {"--no-lift"}).log, plain.log);
}

// The preview makes the lift's calls and waits as the run does.
TEST_F(GcodeplotLift, ThePreviewCountsTheLiftsCallsAndWaits) {
  write_config(config);
  write_file("part.nc", "G0 X5\nG1 X15\nY5\nG0 X20\nG1 Y10\nG4 P0.25\nG0 X0 Y0\n");
  const program_run lifted = plot("part.nc", quick_lift);
  ASSERT_EQ(lifted.result.exit_code, 0) << lifted.result.err;
  std::vector<std::string> args = quick_lift;
  args.insert(args.begin(), "gcode");
  args.push_back("part.nc");
  const program_run previewed = run(program_file("plotpreview"), "0\n", {}, args);
  ASSERT_EQ(previewed.result.exit_code, 0) << previewed.result.out << previewed.result.err;
  const std::string& out = previewed.result.out;
  EXPECT_NE(out.find("Board calls: " + std::to_string(lifted.log.size()) + " in all"),
            std::string::npos)
      << out;
  // The program's dwell and two strokes' waits: 0.25 + 2 * (0.05 + 0.03).
  EXPECT_NE(out.find("0.410 s"), std::string::npos) << out;
}

// Settings refused before the port is touched: the file's problems name
// the file, the line and the setting, with status 1; a bad option is bad
// usage, with status 2.
TEST_F(GcodeplotLift, BadSettingsAreRefusedBeforeThePortIsTouched) {
  struct row {
    const char* what;
    const char* file;  // steptable.toml; none when null
    std::vector<std::string> options;
    int exit_code;
    const char* err;  // found in standard error
  };
  const row rows[] = {
      {"an unknown name", "lift = true\nlift_down_setle = 0.1\n", {}, 1,
       "steptable.toml:2"},
      {"a wrong type", "lift = \"yes\"\n", {}, 1, "steptable.toml:1"},
      {"a negative settle", "\nlift_up_settle = -0.1\n", {}, 1, "lift_up_settle"},
      {"an absurd settle", "lift_down_settle = 3600\n", {}, 1, "lift_down_settle"},
      {"not a number", "lift_down_settle = nan\n", {}, 1, "lift_down_settle"},
      {"bad TOML", "lift = \n", {}, 1, "steptable.toml:1"},
      {"a negative option", nullptr, {"--lift-down-settle", "-1"}, 2,
       "--lift-down-settle: must be from 0 to 10 s, not -1"},
      {"an infinite option", nullptr, {"--lift-up-settle", "inf"}, 2,
       "--lift-up-settle: must be from 0 to 10 s, not inf"},
      {"a word for a number", nullptr, {"--lift-up-settle", "soon"}, 2, "soon"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    write_config(config);
    write_port("00100100");
    std::filesystem::remove(work_folder + "/steptable.toml");
    if (r.file != nullptr) {
      write_file("steptable.toml", r.file);
    }
    write_file("part.nc", "G1 X1\n");
    const program_run refused = plot("part.nc", r.options);
    expect_refused_before_the_port(refused, r.exit_code, r.err, "00100100");
  }
}

// G4 P is read in seconds; a dwell that only makes sense in milliseconds
// (as operators write one after each lift for other controllers) is
// named before the run is confirmed.
TEST_F(GcodeplotLift, DwellsThatLookLikeMillisecondsAreWarnedOf) {
  const std::pair<const char*, bool> rows[] = {
      {"G1 X1\nG4 P0.2\nG1 X2\nG4 P150\n", true},
      {"G1 X1\nG4 P9.5\n", false},
  };
  for (const auto& [program, warned] : rows) {
    SCOPED_TRACE(program);
    write_config(config);
    write_file("part.nc", program);
    const program_run declined = run(program_file("gcodeplot"), "0 n\n", {}, {"part.nc"});
    EXPECT_EQ(declined.result.exit_code, 1);
    const std::string& out = declined.result.out;
    EXPECT_EQ(out.find("Warning: the dwell at line 4 waits 150.000 s. G4 P is read in seconds") !=
                  std::string::npos,
              warned)
        << out;
    EXPECT_EQ(out.find("Warning") != std::string::npos, warned) << out;
  }
}

TEST_F(GcodeplotLift, HelpListsEverySetting) {
  const program_run help = run(program_file("gcodeplot"), "", {}, {"--help"});
  EXPECT_EQ(help.result.exit_code, 0);
  for (const char* option : {"--lift, --no-lift", "--lift-down-settle SECONDS",
                             "--lift-up-settle SECONDS", "--max-speed-x", "--board-call-time"}) {
    EXPECT_NE(help.result.out.find(option), std::string::npos) << option;
  }
}

// A table with a lift in its settings changes nothing for the programs
// that draw without one: they never raise line 6 or 7.
TEST_F(GcodeplotLift, ThePlottersAndPortresetNeverRaiseTheSpareLines) {
  struct row {
    const char* what;
    std::string program;
    const char* input;
  };
  const row rows[] = {
      {"spiralplot", spiralplot_program(), "-5\n3 2\n200\n0\nY\n"},
      {"dragonplot", dragonplot_program(), "0 0.75 1 Y"},
      {"portreset", portreset_program(), ""},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    write_config(config);
    write_file("steptable.toml", "lift = true\n");
    const program_run ran = run(r.program, r.input);
    EXPECT_EQ(ran.result.exit_code, 0) << ran.result.err;
    EXPECT_FALSE(ran.log.empty());
    for (const std::string& entry : ran.log) {
      EXPECT_NE(entry, "cbDBitOut 0 10 6 1");
      EXPECT_NE(entry, "cbDBitOut 0 10 7 1");
    }
  }
}

}  // namespace
