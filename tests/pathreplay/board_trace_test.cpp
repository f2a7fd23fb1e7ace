// The simulated board's value change dump (BOARDSIM_VCD) of a plotter run,
// read back by a real reader, sigrok-cli's VCD input: every pulse of the
// call log is a rising edge there, even when the clock stands still and a
// pulse's two edges fall in one nanosecond.
#include <map>
#include <sstream>

#include "stepper_port.h"
#include "whole_process.h"

namespace {

struct edges {
  int rising = 0;
  int falling = 0;
  bool operator==(const edges&) const = default;
};

std::ostream& operator<<(std::ostream& out, const edges& e) {
  return out << e.rising << " up, " << e.falling << " down";
}

// The edges of each channel as sigrok-cli reads the dump, by name.
std::map<std::string, edges> edges_read_back(const std::string& dump) {
  // compress: idle stretches of the 1 GHz sample stream are shortened to
  // a few samples, the changes kept.
  const auto r = process_runner::run(
      SIGROK_CLI_PROGRAM, {"-I", "vcd:compress=4", "-i", dump, "-O", "csv:label=channel"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  std::istringstream csv(r.out);
  std::vector<std::string> names;
  std::string previous;  // the levels of the row before
  std::map<std::string, edges> found;
  for (std::string row; std::getline(csv, row);) {
    if (row.empty() || row[0] == ';' || row.starts_with("META")) {
      continue;  // comments and the sample rate
    }
    std::vector<std::string> fields;
    std::istringstream cells(row);
    for (std::string cell; std::getline(cells, cell, ',');) {
      fields.push_back(cell);
    }
    if (names.empty()) {
      names = fields;
      continue;
    }
    EXPECT_EQ(fields.size(), names.size()) << row;
    std::string levels;
    for (const std::string& field : fields) {
      levels += field == "1" ? '1' : '0';
    }
    for (std::size_t i = 0; i < previous.size() && i < levels.size() && i < names.size(); ++i) {
      if (previous[i] != levels[i]) {
        ++(levels[i] == '1' ? found[names[i]].rising : found[names[i]].falling);
      }
    }
    previous = levels;
  }
  return found;
}

// The edges of each line in the call log, from all lines low.
std::map<std::string, edges> edges_logged(const std::vector<std::string>& log) {
  std::map<std::string, edges> found;
  std::string levels = "00000000";
  for (const std::string& write : line_writes(log)) {
    const int line = write[0] - '0';
    const char level = write[2];
    if (levels[static_cast<std::size_t>(line)] != level) {
      ++(level == '1' ? found[stepper_port::line_names[line]].rising
                      : found[stepper_port::line_names[line]].falling);
      levels[static_cast<std::size_t>(line)] = level;
    }
  }
  return found;
}

using BoardTrace = WholeProcess;

TEST_F(BoardTrace, EveryLoggedPulseIsAnEdgeOfTheDump) {
  struct row {
    const char* clock;
    process_runner::environment extra;
  };
  const std::vector<row> rows = {
      {"running clock", {}},
      {"clock standing still",
       {{"LD_PRELOAD", FAKETIME_LIBRARY},
        {"FAKETIME", "2026-01-01 00:00:00"},
        {"ASAN_OPTIONS", "verify_asan_link_order=0"}}},
  };
  // 200 steps per mm: 15 moves of 298 pulses.
  write_config("200 1.0 0\n200 1.0 1\n");
  for (const row& r : rows) {
    SCOPED_TRACE(r.clock);
    process_runner::environment extra = r.extra;
    extra.emplace_back("BOARDSIM_VCD", folder + "/board.vcd");
    const program_run run_ = run(dragonplot_program(), "0 0.75 1 Y", extra);
    ASSERT_EQ(run_.result.exit_code, 0);

    const std::map<std::string, edges> logged = edges_logged(run_.log);
    EXPECT_EQ(logged.at("X_STEP"), (edges{8 * 298, 8 * 298}));
    EXPECT_EQ(logged.at("Y_STEP"), (edges{7 * 298, 7 * 298}));
    EXPECT_EQ(edges_read_back(folder + "/board.vcd"), logged);
  }
}

}  // namespace
