// Whole-process tests: a program run as the operator runs it, in a fresh
// folder of its own with its own simulated board, its answers on standard
// input; afterwards its output, the board's call log and the port state.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "process_runner.h"
#include "without_clock.h"

struct program_run {
  process_runner::result result;
  std::vector<std::string> log;  // every library call, one per line
  std::string port;              // the state file: "00100100" and the like
};

// One segment of a run as the log shows it: the direction levels written,
// then the pulses of each axis.
struct logged_segment {
  int x_dir = 0;
  int y_dir = 0;
  int x_pulses = 0;
  int y_pulses = 0;
};

class WholeProcess : public testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The calibration file in the run's working folder.
  void write_config(const std::string& text) const;
  // Any file in the working folder, and one read from the test's folder.
  void write_file(const std::string& name, const std::string& text) const;
  std::string read_file(const std::string& name) const;
  void write_port(const std::string& levels) const;

  program_run run(const std::string& program, const std::string& input,
                  const process_runner::environment& extra = {},
                  const std::vector<std::string>& args = {}) const;

  std::string folder;       // removed after the test
  std::string work_folder;  // the programs' current folder
  std::string board_folder;
};

// Fails the test when the run was ended at one of the runner's bounds or
// its call log reached the file size bound: the program ran away.
void expect_within_bounds(const process_runner::result& result, const std::string& log_path);

// The program files, from the build: program_file("gcodeplot") is the
// program of that folder.
std::string program_file(const std::string& name);
std::string spiralplot_program();
std::string dragonplot_program();
std::string portreset_program();
std::string test_plotter_program();

// The direction writes and pulses of the run's walk, segment by segment.
std::vector<logged_segment> logged_segments(const std::vector<std::string>& log);

// The step pulses of the log, the rising edges of X_STEP and Y_STEP, by
// the level the axis's direction line held at the time: x[0] while X_DIR
// was low, x[1] while it was high.
struct pulses_by_level {
  int x[2] = {0, 0};
  int y[2] = {0, 0};
};
pulses_by_level pulses_by_direction_level(const std::vector<std::string>& log);

// The printed pacing total that pacing every pulse of the log in turn
// gives, as "\n%12.5f\n".
std::string total_line_for(const std::vector<std::string>& log, int delay_x, int delay_y);

// The writes to the port, as "line level" pairs.
std::vector<std::string> line_writes(const std::vector<std::string>& log);

// The calls of a port set-up and the power-up writes.
std::vector<std::string> power_up_calls();

// A signal trace's (VCD) changes of each wire, named from '!' up (one per
// port line): its time in nanoseconds and the new level, after the
// trace's initial values.
using trace_wire_changes = std::vector<std::pair<std::int64_t, int>>;
std::map<char, trace_wire_changes> trace_changes(const std::string& trace);

// A run refused before the port was touched: its exit status, nothing on
// standard output, the message found in standard error, no call made and
// the port as it was.
void expect_refused_before_the_port(const program_run& refused, int exit_code,
                                    const std::string& message, const std::string& port);

// The words of a command line: those of a, then those of b.
std::vector<std::string> joined(std::vector<std::string> a, const std::vector<std::string>& b);
