// The value change dump (BOARDSIM_VCD): the port's levels when it was
// configured, then each change once, time-stamped so that no reader can
// merge or drop an edge.
#include <set>
#include <sstream>

#include "board_test.h"
#include "vcd_trace.h"

namespace {

using vcd_trace = board_test;
namespace code = boardsim::code;

const std::string declarations =
    "$version libcbw32.so simulated board $end\n"
    "$comment port 10 of board 0; time since the port was configured $end\n"
    "$timescale 1ns $end\n"
    "$scope module port10 $end\n"
    "$var wire 1 ! X_STEP $end\n"
    "$var wire 1 \" X_DIR $end\n"
    "$var wire 1 # X_ON $end\n"
    "$var wire 1 $ Y_STEP $end\n"
    "$var wire 1 % Y_DIR $end\n"
    "$var wire 1 & Y_ON $end\n"
    "$var wire 1 ' SPARE_6 $end\n"
    "$var wire 1 ( SPARE_7 $end\n"
    "$upscope $end\n"
    "$enddefinitions $end\n";

TEST(VcdStamps, AStampNeverGoesBackAndHoldsOneChangePerLine) {
  boardsim::vcd_stamps stamps;
  struct change {
    std::uint64_t now;
    int line;
    std::uint64_t stamp;
  };
  for (const change& c : {
           change{0, 0, 1},   // stamp 0 holds the initial levels
           change{0, 0, 2},   // the pulse's low edge in the same nanosecond
           change{0, 1, 2},   // another line shares the stamp
           change{5, 1, 5},
           change{3, 1, 6},   // a clock behind the last stamp: never back
           change{3, 2, 6},
           change{10, 2, 10},
       }) {
    EXPECT_EQ(stamps.stamp(c.now, c.line), c.stamp) << c.now << " " << c.line;
  }
  EXPECT_EQ(stamps.closing(10), 11U);  // after the last change, however late
  EXPECT_EQ(stamps.closing(20), 20U);
}

TEST_F(vcd_trace, HoldsTheLevelsAtConfigurationAndEachChangeOnce) {
  // With the clock standing still every change falls in the same
  // nanosecond: a line's second change moves on to the next stamp.
  write_file(state_path(), "00000001");
  const auto r = drive(
      "revision 6.1 config 0 10 1 bit 0 10 0 1 bit 0 10 0 0 bit 0 10 2 1 "
      "bit 0 10 2 1 bit 0 10 9 1 bit 0 10 7 0 config 0 10 1 bit 0 10 7 1",
      {{"BOARDSIM_VCD", (root() / "port.vcd").string()},
       {"LD_PRELOAD", FAKETIME_LIBRARY},
       {"FAKETIME", "2026-01-01 00:00:00"},
       {"ASAN_OPTIONS", "verify_asan_link_order=0"}});

  EXPECT_EQ(r.out, codes({0, 0, 0, 0, 0, 0, code::bad_line, 0, 0, 0}));
  EXPECT_EQ(read_file(root() / "port.vcd"),
            declarations +
                "#0\n$dumpvars\n0!\n0\"\n0#\n0$\n0%\n0&\n0'\n1(\n$end\n"
                "#1\n1!\n"
                "#2\n0!\n1#\n0(\n"
                "#3\n1(\n"
                "#4\n");  // the end of the process
  EXPECT_EQ(state(), "00100001");
}

// The time stamps and changed identifiers of a dump's body.
struct stamped_change {
  std::uint64_t stamp;
  std::string change;
};

std::vector<stamped_change> changes_of(const std::string& dump) {
  std::vector<stamped_change> changes;
  const std::size_t body = dump.find("$end\n", dump.find("$dumpvars"));
  std::uint64_t stamp = 0;
  std::istringstream text(dump.substr(body + 5));
  for (std::string line; std::getline(text, line);) {
    if (line.starts_with("#")) {
      stamp = std::stoull(line.substr(1));
    } else {
      changes.push_back({stamp, line});
    }
  }
  return changes;
}

TEST_F(vcd_trace, StampsOfARunningClockRiseWithEveryChangeOfALine) {
  // 2 x 20000 pulses: well over the 64 KiB buffer.
  const auto r = drive("config 0 10 1 pulses 20000 0 pulses 20000 3",
                       {{"BOARDSIM_VCD", (root() / "port.vcd").string()}});
  EXPECT_EQ(r.out, codes({0, 0, 0}));

  const std::string dump = read_file(root() / "port.vcd");
  ASSERT_TRUE(dump.starts_with(declarations + "#0\n$dumpvars\n"));
  const std::vector<stamped_change> changes = changes_of(dump);
  ASSERT_EQ(changes.size(), 80000U);
  std::set<std::string> at_this_stamp;
  std::uint64_t last = 0;
  for (std::size_t i = 0; i < changes.size(); ++i) {
    const stamped_change& c = changes[i];
    const char* const expected = i < 40000 ? (i % 2 == 0 ? "1!" : "0!")
                                           : (i % 2 == 0 ? "1$" : "0$");
    ASSERT_EQ(c.change, expected) << "change " << i;
    ASSERT_GE(c.stamp, last) << "change " << i;
    if (c.stamp != last) {
      at_this_stamp.clear();
    }
    ASSERT_GT(c.stamp, 0U);
    ASSERT_TRUE(at_this_stamp.insert(c.change.substr(1)).second)
        << "line " << c.change.substr(1) << " changes twice at #" << c.stamp;
    last = c.stamp;
  }
}

TEST_F(vcd_trace, EachProcessWritesADumpOfItsOwn) {
  const process_runner::environment traced = {
      {"BOARDSIM_VCD", (root() / "port.vcd").string()},
      {"BOARDSIM_LOG", log_path().string()}};
  drive("config 0 10 1 pulses 3 0 bit 0 10 2 1", traced);
  drive("config 0 10 1 pulses 1 3", traced);

  const std::string dump = read_file(root() / "port.vcd");
  // The second process began from the levels the first one left.
  EXPECT_NE(dump.find("$dumpvars\n0!\n0\"\n1#\n0$\n"), std::string::npos) << dump;
  const std::vector<stamped_change> changes = changes_of(dump);
  ASSERT_EQ(changes.size(), 2U);
  EXPECT_EQ(changes[0].change, "1$");
  EXPECT_EQ(changes[1].change, "0$");
  // The call log, by contrast, gathers both.
  EXPECT_EQ(lines(read_file(log_path())).size(), 2U + 6U + 1U + 2U);
}

TEST_F(vcd_trace, ADumpThatCannotBeOpenedIsReportedOnceAndTheCallsWork) {
  const fs::path dump = root() / "missing" / "port.vcd";
  const auto r = drive("revision 6.1 config 0 10 1 bit 0 10 4 1 bit 0 10 4 0",
                       {{"BOARDSIM_VCD", dump.string()}, {"BOARDSIM_LOG", log_path().string()}});

  EXPECT_EQ(r.out, codes({code::trace_unusable, 0, 0, 0}));
  EXPECT_EQ(r.err, report("cbDeclareRevision",
                          "cannot open trace file " + dump.string() +
                              ": No such file or directory; no trace is written"));
  EXPECT_EQ(read_file(log_path()),
            "cbDeclareRevision 6.1\ncbDConfigPort 0 10 1\ncbDBitOut 0 10 4 1\n"
            "cbDBitOut 0 10 4 0\n");
  EXPECT_EQ(state(), "00000000");
}

}  // namespace
