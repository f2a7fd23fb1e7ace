// The call log (BOARDSIM_LOG): one exact line per call, complete at every
// normal end of the process, never a torn line.
#include <csignal>
#include <map>
#include <vector>

#include "board_test.h"

namespace {

using call_log = board_test;
namespace code = boardsim::code;

// Every pulse of `pulses count line` as the log shows it.
std::string pulse_lines(int count, int line) {
  // Both texts carry their own line end and high goes before low, so count pulses give 2 * count
  // lines: pulse_lines(1, 2) is "cbDBitOut 0 10 2 1" and then "cbDBitOut 0 10 2 0".
  const std::string high = "cbDBitOut 0 10 " + std::to_string(line) + " 1\n";
  const std::string low = "cbDBitOut 0 10 " + std::to_string(line) + " 0\n";
  std::string text;
  for (int i = 0; i < count; ++i) {
    text += high;
    text += low;
  }
  return text;
}

TEST_F(call_log, EveryCallIsOneLineWithItsArgumentsAsPassed) {
  const auto r = drive(
      "revision 6.1 handling 0 0 config 0 10 1 bit 0 10 2 1 "
      "bit 0 10 9 1 bit -1 10 0 0 bit 0 11 3 -2147483648 "
      "bit 2147483647 10 7 1 config 3 -10 0 handling 3 0 bit 0 10 2 0",
      with_log());

  // Eleven calls give eleven codes in call order. The config of board 3, port -10 is answered for
  // its board, and the write of -2147483648 to port 11 for its port, not for the level.
  EXPECT_EQ(r.out,
            codes({0, 0, 0, 0, code::bad_line, code::bad_board, code::bad_port,
                   code::bad_board, code::bad_board, 0, 0}));
  EXPECT_EQ(r.err, "");  // reporting was switched off
  // A refused call is logged too, arguments unchanged, with its code as a number at the end:
  // bad_line is 5, bad_board 1 and bad_port 3.
  EXPECT_EQ(read_file(log_path()),
            "cbDeclareRevision 6.1\n"
            "cbErrHandling 0 0\n"
            "cbDConfigPort 0 10 1\n"
            "cbDBitOut 0 10 2 1\n"
            "cbDBitOut 0 10 9 1 refused 5\n"
            "cbDBitOut -1 10 0 0 refused 1\n"
            "cbDBitOut 0 11 3 -2147483648 refused 3\n"
            "cbDBitOut 2147483647 10 7 1 refused 1\n"
            "cbDConfigPort 3 -10 0 refused 1\n"
            "cbErrHandling 3 0\n"
            "cbDBitOut 0 10 2 0\n");
  EXPECT_EQ(state(), "00000000");
}

TEST_F(call_log, RevisionIsLoggedInItsShortestForm) {
  const auto r = drive(
      "revision 6.1 revision 6 revision 0.1 revision -2.5 revision 123456 "
      "revision 1e10 revision 0.000015 revision null",
      with_log());

  EXPECT_EQ(r.out, codes({0, 0, 0, 0, 0, 0, 0, code::null_revision}));
  // The number is written in a short form, not as it was typed: 1e10 becomes 1e+10 and 0.000015
  // becomes 1.5e-05. A null revision still gets its line, with null for the number and the code 8.
  EXPECT_EQ(read_file(log_path()),
            "cbDeclareRevision 6.1\n"
            "cbDeclareRevision 6\n"
            "cbDeclareRevision 0.1\n"
            "cbDeclareRevision -2.5\n"
            "cbDeclareRevision 123456\n"
            "cbDeclareRevision 1e+10\n"
            "cbDeclareRevision 1.5e-05\n"
            "cbDeclareRevision null refused 8\n");
}

TEST_F(call_log, LogIsCompleteAtEveryNormalEnd) {
  // 2 x 10000 lines: the buffer fills several times before the end.
  const std::string body = "cbDConfigPort 0 10 1\n" + pulse_lines(10000, 1);
  struct ending {
    std::string commands;
    int exit_code;
    std::string last_lines;
  };
  const std::vector<ending> endings{
      {"", 0, ""},        // return from main
      {"exit 0", 0, ""},  // exit(0), as early runs end
      {"exit 3", 3, ""},
      {"handling 3 1 bit 0 10 8 1 bit 0 10 2 1", 1,  // a fault ends it
       "cbErrHandling 3 1\ncbDBitOut 0 10 8 1 refused 5\n"},
  };
  for (const auto& e : endings) {
    SCOPED_TRACE(e.commands);
    // Runs append to a log that exists, so without this the second ending would find the 20001
    // lines of the first one ahead of its own.
    fs::remove(log_path());

    const auto r =
        drive("config 0 10 1 pulses 10000 1 " + e.commands, with_log());

    EXPECT_EQ(r.exit_code, e.exit_code);
    // Compared with == so that a failure prints two sizes and not two texts of 380 kB: 21 bytes
    // for the config line and 20000 lines of 19 bytes.
    EXPECT_TRUE(read_file(log_path()) == body + e.last_lines)
        << "log of " << read_file(log_path()).size() << " bytes, expected "
        << (body + e.last_lines).size();
  }
}

TEST_F(call_log, KilledProcessLeavesOnlyWholeLines) {
  const auto r =
      drive("config 0 10 1 pulses 10000 1 bit 0 10 7 1 kill", with_log());
  ASSERT_EQ(r.signal, SIGKILL);

  const std::string all_calls =
      "cbDConfigPort 0 10 1\n" + pulse_lines(10000, 1) + "cbDBitOut 0 10 7 1\n";
  const std::string log = read_file(log_path());
  // What was written is the calls in order up to a line end; the rest
  // waits in the journal (journal_test.cpp) until the next appender.
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back(), '\n');
  // A log longer than all_calls fails as well, since compare() then sets the shorter text against
  // the longer one.
  EXPECT_TRUE(all_calls.compare(0, log.size(), log) == 0)
      << "the log is not a whole-line prefix of the calls";
  EXPECT_EQ(state(), "00000001");
}

TEST_F(call_log, TwoProcessesAppendingOneLogNeverMixInsideALine) {
  constexpr int pulses = 20000;
  auto first = start_driver("config 0 10 1 pulses 20000 1", with_log());
  auto second = start_driver("config 0 10 1 pulses 20000 2", with_log());
  // Both children are started before either is waited for, so that their appends can overlap.
  EXPECT_EQ(first.finish().out, codes({0, 0}));
  EXPECT_EQ(second.finish().out, codes({0, 0}));

  std::map<std::string, int> counts;
  // Each process's lines, in the order they appear, keep its call order.
  std::map<char, std::string> levels_of_line;
  for (const std::string& line : lines(read_file(log_path()))) {
    ++counts[line];
    // In "cbDBitOut 0 10 2 1", 18 characters long, index 15 is the line and index 17 the level.
    if (line.rfind("cbDBitOut 0 10 ", 0) == 0 && line.size() == 18) {
      levels_of_line[line[15]] += line[17];
    }
  }
  const std::map<std::string, int> expected{
      {"cbDConfigPort 0 10 1", 2},    {"cbDBitOut 0 10 1 1", pulses},
      {"cbDBitOut 0 10 1 0", pulses}, {"cbDBitOut 0 10 2 1", pulses},
      {"cbDBitOut 0 10 2 0", pulses},
  };
  // A mixed line would appear as a key of its own and a lost one would lower a count, so equal
  // maps rule out both.
  EXPECT_EQ(counts, expected);
  std::string alternating;
  for (int i = 0; i < pulses; ++i) {
    alternating += "10";
  }
  EXPECT_TRUE(levels_of_line['1'] == alternating);
  EXPECT_TRUE(levels_of_line['2'] == alternating);
  EXPECT_EQ(state(), "00000000");
}

TEST_F(call_log, LogThatCannotBeOpenedIsReportedOnce) {
  const fs::path log = root() / "missing" / "calls.log";
  const auto r = drive("revision 6.1 config 0 10 1 bit 0 10 4 1 bit 0 10 4 1",
                       {{"BOARDSIM_LOG", log.string()}});

  EXPECT_EQ(r.out, codes({code::log_unusable, 0, 0, 0}));
  EXPECT_EQ(r.err, report("cbDeclareRevision",
                          "cannot open log file " + log.string() +
                              ": No such file or directory; calls are not "
                              "logged"));
  EXPECT_EQ(state(), "00001000");
}

}  // namespace
