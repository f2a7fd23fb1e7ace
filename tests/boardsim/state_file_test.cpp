// The state file: where the levels of port 10 live between processes.
#include <csignal>
#include <vector>

#include "board_test.h"

namespace {

using state_file = board_test;
using boardsim::code::state_file_malformed;

// None of the three nested folders exists beforehand, so configuring has to create the whole
// chain, and each level must be open to its owner alone.
TEST_F(state_file, MissingFileIsCreatedAllLowInPrivateFolders) {
  const fs::path folder = root() / "a" / "b" / "state";
  const auto r = drive("config 0 10 1", {{"BOARDSIM_DIR", folder.string()}});

  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, codes({0}));
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(read_file(folder / "board0-port10"), "00000000");
  for (const fs::path& created : {root() / "a", root() / "a" / "b", folder}) {
    EXPECT_EQ(mode(created), 0700U) << created;
  }
  // Nothing else is left behind, such as the file it was written as.
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  EXPECT_EQ(names, std::vector<std::string>{"board0-port10"});
}

TEST_F(state_file, EachWriteSetsItsOwnLine) {
  const auto r = drive(
      "config 0 10 1 bit 0 10 0 1 bit 0 10 7 1 bit 0 10 3 1 bit 0 10 3 0 "
      "bit 0 10 5 1 bit 0 10 5 1");
  EXPECT_EQ(r.out, codes({0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(state(), "10000101");
}

TEST_F(state_file, LevelsOutliveTheProcess) {
  drive("config 0 10 1 bit 0 10 2 1 bit 0 10 6 1");
  // The later steps build on these levels, so the test stops here if they are wrong.
  ASSERT_EQ(state(), "00100010");

  // Configuring again keeps the levels; a second process changes two.
  const auto second = drive("config 0 10 1 bit 0 10 6 0 bit 0 10 4 1");
  EXPECT_EQ(second.out, codes({0, 0, 0}));
  EXPECT_EQ(state(), "00101000");

  // Even a killed process leaves its writes in the file.
  const auto killed = drive("config 0 10 1 bit 0 10 0 1 kill");
  // SIGKILL cannot be caught and no exit handler runs, so the write must have reached the file
  // before the call returned.
  EXPECT_EQ(killed.signal, SIGKILL);
  EXPECT_EQ(state(), "10101000");
}

TEST_F(state_file, MalformedFileIsReportedAndReplacedAllLow) {
  struct malformed_case {
    std::string contents;
    std::string what;
  };
  // The length is checked before the characters, and a trailing newline counts as a ninth byte.
  // The last row passes its length of 8 because a string built from the literal alone would end at
  // the null byte.
  const std::vector<malformed_case> cases{
      {"", "0 bytes, not 8"},
      {"0000000", "7 bytes, not 8"},
      {"000000001", "9 bytes, not 8"},
      {"11111111\n", "9 bytes, not 8"},
      {"1101x011", "character 4 is neither '0' nor '1'"},
      {"1111111 ", "character 7 is neither '0' nor '1'"},
      {std::string("11\0"
                   "11111",
                   8),
       "character 2 is neither '0' nor '1'"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    write_file(state_path(), c.contents);

    const auto r = drive("config 0 10 1 bit 0 10 1 1");

    // The configuration returns the fault's code but still takes effect, so the write after it
    // succeeds.
    EXPECT_EQ(r.out, codes({state_file_malformed, 0}));
    EXPECT_EQ(r.err,
              report("cbDConfigPort", "state file " + state_path().string() +
                                          " was malformed (" + c.what +
                                          "); replaced with all lines low"));
    // All low, and the replacement is the file the write went to.
    EXPECT_EQ(state(), "01000000");
  }
}

TEST_F(state_file, TwoProcessesWritingOnePortLeaveItWellFormed) {
  auto first = start_driver("config 0 10 1 pulses 1000000 3 bit 0 10 7 1");
  auto second = start_driver("config 0 10 1 pulses 1000000 3 pulses 1000 4");
  EXPECT_EQ(first.finish().out, codes({0, 0, 0}));
  EXPECT_EQ(second.finish().out, codes({0, 0, 0}));
  EXPECT_EQ(state(), "00000001");
}

}  // namespace
