// BOARDSIM_FAULT=kill:N and interrupt:N: the program is stopped right after
// its call N has acted, whichever kind of call N is, and no later call acts.
#include <csignal>
#include <vector>

#include "board_test.h"

namespace {

using call_stop = board_test;

TEST_F(call_stop, TheProgramStopsRightAfterItsCallN) {
  // Calls 1 to 6: configure, then set lines 0 to 4 high one by one; the
  // state file holds the levels that the calls up to N left.
  const std::string calls =
      "config 0 10 1 bit 0 10 0 1 bit 0 10 1 1 bit 0 10 2 1 bit 0 10 3 1 bit 0 10 4 1";
  struct stop_case {
    std::string setting;
    int signal;
    std::string levels;
  };
  const std::vector<stop_case> cases{
      {"kill:1", SIGKILL, "00000000"},      {"kill:2", SIGKILL, "10000000"},
      {"kill:5", SIGKILL, "11110000"},      {"interrupt:3", SIGINT, "11000000"},
      {"interrupt:6", SIGINT, "11111000"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.setting);
    fs::remove_all(state_folder());
    const auto r = drive(calls, {{"BOARDSIM_FAULT", c.setting}});
    EXPECT_EQ(r.signal, c.signal);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(state(), c.levels);
  }
}

TEST_F(call_stop, AStopPastTheLastCallLeavesTheRunAlone) {
  const auto r = drive("config 0 10 1 bit 0 10 7 1", {{"BOARDSIM_FAULT", "kill:3"}});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, codes({0, 0}));
  EXPECT_EQ(state(), "00000001");
}

}  // namespace
