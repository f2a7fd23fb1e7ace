// A call log whose last run stops in the middle of its walk (pulses made
// while a driver is on, and the drivers not both switched off after them)
// ends early, as a program stopped mid-run leaves it; a run that switches
// its drivers off, or whose pulses moved nothing, does not.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "log_reader.h"
#include "replay.h"

namespace {

using namespace pathreplay;

const std::string power_up =
    "cbDConfigPort 0 10 1\n"
    "cbDBitOut 0 10 0 0\ncbDBitOut 0 10 1 0\ncbDBitOut 0 10 2 0\ncbDBitOut 0 10 3 0\n"
    "cbDBitOut 0 10 4 0\ncbDBitOut 0 10 5 0\ncbDBitOut 0 10 6 0\ncbDBitOut 0 10 7 0\n"
    "cbDBitOut 0 10 2 1\ncbDBitOut 0 10 5 1\n";
const std::string x_pulse = "cbDBitOut 0 10 0 1\ncbDBitOut 0 10 0 0\n";
const std::string y_pulse = "cbDBitOut 0 10 3 1\ncbDBitOut 0 10 3 0\n";
const std::string power_down =
    "cbDBitOut 0 10 2 0\ncbDBitOut 0 10 5 0\n"
    "cbDBitOut 0 10 0 0\ncbDBitOut 0 10 1 0\ncbDBitOut 0 10 2 0\ncbDBitOut 0 10 3 0\n"
    "cbDBitOut 0 10 4 0\ncbDBitOut 0 10 5 0\ncbDBitOut 0 10 6 0\ncbDBitOut 0 10 7 0\n";

// Counts newlines, so for a log of whole lines the result is also the number of its last line.
std::int64_t line_count(const std::string& log) {
  return static_cast<std::int64_t>(std::count(log.begin(), log.end(), '\n'));
}

TEST(LogEndsEarly, TheLastRunStoppedInItsWalkIsNamed) {
  struct row {
    const char* what;
    std::string log;
    bool early;
  };
  // Two power_up texts in one log make two runs, and only the last one is judged. One driver still
  // on is enough for an early end; with both off, a later pulse moves nothing and does not reopen
  // the walk.
  const std::vector<row> rows = {
      {"a whole run", power_up + x_pulse + y_pulse + power_down, false},
      {"a run without pulses", power_up, false},
      {"stopped after its pulses", power_up + x_pulse + y_pulse, true},
      {"stopped with a step line high", power_up + x_pulse + "cbDBitOut 0 10 3 1\n", true},
      {"one driver switched off, the other still on",
       power_up + x_pulse + "cbDBitOut 0 10 2 0\n", true},
      {"pulses with both drivers off move nothing",
       power_up + x_pulse + "cbDBitOut 0 10 2 0\ncbDBitOut 0 10 5 0\n" + y_pulse, false},
      {"an earlier run stopped, the last one whole",
       power_up + x_pulse + power_up + y_pulse + power_down, false},
      {"an earlier run whole, the last one stopped",
       power_up + x_pulse + power_down + power_up + y_pulse, true},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    // A new replay and reader for each row, so no driver state carries over. finish() comes before
    // ends_early(), since only the end of the log shows that no switch-off follows.
    port_replay replay(0, 1);
    log_reader reader(replay);
    reader.feed(r.log);
    reader.finish();
    if (r.early) {
      EXPECT_EQ(reader.ends_early().line, line_count(r.log));
      EXPECT_EQ(reader.ends_early().what,
                "the last run makes pulses and does not switch the drivers off after them, as "
                "when its program is stopped in the middle of its walk; replayed as far as it "
                "goes");
    } else {
      EXPECT_EQ(reader.ends_early().line, 0) << reader.ends_early().what;
    }
  }
}

TEST(LogEndsEarly, ACutLastLineIsNamedBeforeTheStoppedWalk) {
  const std::string log = power_up + x_pulse + "cbDBitOut 0 10 0";
  port_replay replay(0, 1);
  log_reader reader(replay);
  reader.feed(log);
  reader.finish();
  // The walk is unfinished here too, but the cut line wins. power_up and x_pulse have 13 newlines,
  // so the line without one is number 14.
  EXPECT_EQ(reader.ends_early().line, line_count(log) + 1);
  EXPECT_EQ(reader.ends_early().what.substr(0, 30), "the line stops without a newli");
}

}  // namespace
