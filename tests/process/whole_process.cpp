// Whole-process tests' fixture: a program run in a fresh folder with its own board.
#include "whole_process.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "pacing_delay.h"

namespace fs = std::filesystem;

// The folder name joins suite, test and process id, so tests running at the same time in separate
// processes don't share files. The board folder is only named here; write_port or the program run
// has to create it.
void WholeProcess::SetUp() {
  const testing::TestInfo* info = testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(info->test_suite_name()) + "-" + info->name();
  // Names of parameterized tests contain slashes, which would turn the one folder into nested
  // ones.
  for (char& c : name) {
    if (c == '/') {
      c = '-';
    }
  }
  folder = (fs::temp_directory_path() / ("steptable-" + name + "-" + std::to_string(::getpid()))).string();
  fs::remove_all(folder);
  work_folder = folder + "/work";
  board_folder = folder + "/board";
  fs::create_directories(work_folder);
}

// A failed test keeps its folder, with the call log and port file still in it.
void WholeProcess::TearDown() {
  if (!HasFailure()) {
    fs::remove_all(folder);
  }
}

void WholeProcess::write_config(const std::string& text) const {
  std::ofstream(work_folder + "/stepcfg2.txt", std::ios::binary) << text;
}

void WholeProcess::write_port(const std::string& levels) const {
  fs::create_directories(board_folder);
  std::ofstream(board_folder + "/board0-port10", std::ios::binary) << levels;
}

program_run WholeProcess::run(const std::string& program, const std::string& input,
                              const process_runner::environment& extra,
                              const std::vector<std::string>& args) const {
  process_runner::environment variables = {
      {"BOARDSIM_DIR", board_folder}, {"BOARDSIM_LOG", folder + "/board.log"}, {"TZ", "UTC"}};
  // A setting in extra replaces the default of the same name, so no default appears twice with
  // different values. The log and port are still read from the fixture's own paths below, even
  // when extra points the program elsewhere.
  for (const auto& setting : extra) {
    const auto same = std::find_if(variables.begin(), variables.end(),
                                   [&](const auto& variable) { return variable.first == setting.first; });
    if (same != variables.end()) {
      same->second = setting.second;
    } else {
      variables.push_back(setting);
    }
  }
  // The log starts afresh for each run, but the port file stays, so a run meets the levels the
  // previous one or write_port left.
  fs::remove(folder + "/board.log");

  program_run run;
  run.result = process_runner::run(program, args, variables, input, work_folder);
  expect_within_bounds(run.result, folder + "/board.log");
  std::ifstream log(folder + "/board.log");
  for (std::string line; std::getline(log, line);) {
    run.log.push_back(line);
  }
  std::ifstream port(board_folder + "/board0-port10", std::ios::binary);
  run.port.assign(std::istreambuf_iterator<char>(port), std::istreambuf_iterator<char>());
  return run;
}

void expect_within_bounds(const process_runner::result& result, const std::string& log_path) {
  EXPECT_EQ(result.bound_reached, "") << "the program ran away and was ended at the runner's bound";
  // The log is written by a process of the board library's own, which the
  // file size bound ends without the program noticing.
  std::error_code no_log;
  // With the error code a missing log passes instead of throwing. A log cut at the bound has
  // exactly that size, hence the strict comparison.
  const auto log_size = fs::file_size(log_path, no_log);
  EXPECT_TRUE(no_log || log_size < process_runner::file_size_bound)
      << "the board's call log reached the runner's file size bound: the program ran away";
}

std::string program_file(const std::string& name) {
  return std::string(STEPTABLE_BUILD_DIR) + "/" + name + "/" + name;
}
std::string spiralplot_program() { return program_file("spiralplot"); }
std::string dragonplot_program() { return program_file("dragonplot"); }
std::string portreset_program() { return program_file("portreset"); }
std::string test_plotter_program() { return TEST_PLOTTER_PROGRAM; }

std::vector<std::string> line_writes(const std::vector<std::string>& log) {
  std::vector<std::string> writes;
  for (const std::string& call : log) {
    if (call.rfind("cbDBitOut 0 10 ", 0) == 0) {
      writes.push_back(call.substr(15));
    }
  }
  return writes;
}

std::vector<logged_segment> logged_segments(const std::vector<std::string>& log) {
  std::vector<logged_segment> segments;
  bool powered = false;
  for (const std::string& write : line_writes(log)) {
    int line = 0;
    int level = 0;
    std::istringstream(write) >> line >> level;
    // The power-up itself writes "1 0" and "2 0", which would otherwise open a segment or end the
    // loop.
    if (!powered) {
      powered = line == 5 && level == 1;  // the last write of the power-up
    } else if (line == 2 && level == 0) {
      break;  // the power-down
    } else if (line == 1) {
      segments.push_back({level, 0, 0, 0});
    } else if (segments.empty()) {
      // Without an open segment, back() below would be undefined.
      continue;
    } else if (line == 4) {
      segments.back().y_dir = level;
    } else if (line == 0 && level == 1) {
      ++segments.back().x_pulses;
    } else if (line == 3 && level == 1) {
      ++segments.back().y_pulses;
    }
  }
  return segments;
}

pulses_by_level pulses_by_direction_level(const std::vector<std::string>& log) {
  pulses_by_level pulses;
  int level[8] = {};  // the levels the log has written so far
  for (const std::string& write : line_writes(log)) {
    int line = 0;
    int to = 0;
    std::istringstream(write) >> line >> to;
    if (line < 0 || line > 7) {
      continue;
    }
    to = to != 0 ? 1 : 0;
    // Only a change from low to high counts: "0 1", "0 1", "0 0", "0 1" make two X pulses, where
    // logged_segments would count three.
    if (to == 1 && level[line] == 0) {
      if (line == 0) {
        ++pulses.x[level[1]];
      } else if (line == 3) {
        ++pulses.y[level[4]];
      }
    }
    level[line] = to;
  }
  return pulses;
}

// Pulses are taken in log order, X and Y interleaved as they ran, because a floating-point sum can
// depend on the order of its terms.
std::string total_line_for(const std::vector<std::string>& log, int delay_x, int delay_y) {
  double total = 0.0;
  for (const std::string& write : line_writes(log)) {
    if (write == "0 1") {
      pace(total, delay_x);
    } else if (write == "3 1") {
      pace(total, delay_y);
    }
  }
  char line[64];
  std::snprintf(line, sizeof line, "\n%12.5f\n", total);
  return line;
}

// All eight lines go low before the two drivers go on, which leaves the port at 00100100.
// logged_segments relies on "5 1" being the last of these writes.
std::vector<std::string> power_up_calls() {
  return {"cbDeclareRevision 6.1", "cbErrHandling 3 0",    "cbDConfigPort 0 10 1",
          "cbDBitOut 0 10 0 0",    "cbDBitOut 0 10 1 0",   "cbDBitOut 0 10 2 0",
          "cbDBitOut 0 10 3 0",    "cbDBitOut 0 10 4 0",   "cbDBitOut 0 10 5 0",
          "cbDBitOut 0 10 6 0",    "cbDBitOut 0 10 7 0",   "cbDBitOut 0 10 2 1",
          "cbDBitOut 0 10 5 1"};
}
