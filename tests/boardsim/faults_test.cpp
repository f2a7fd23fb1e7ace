// Fault reporting: each faulty call is reported as one line naming the
// function and returns its code; the caller carries on unless handling
// asks the library to end the process.
#include <vector>

#include "board_test.h"

namespace {

using faults = board_test;
namespace code = boardsim::code;

// A row is turned into driver words: setup, call, then a fixed valid configuration and write. The
// report is compared with the whole of standard error, so a second message from the calls that
// follow would fail the row too.
struct fault_case {
  std::string setup;  // calls before the faulty one (each returns 0)
  std::string call;
  int code;
  std::string report;  // the expected line on standard error
};

TEST_F(faults, EachFaultIsReportedAndTheCallerCarriesOn) {
  const std::string config = "config 0 10 1";
  const std::vector<fault_case> cases{
      {"", "config 1 10 1", code::bad_board,
       report("cbDConfigPort", "board 1 does not exist (only board 0)")},
      {"", "config 0 11 1", code::bad_port,
       report("cbDConfigPort",
              "port 11 is not a port of board 0 (only port 10)")},
      {"", "config 0 10 0", code::bad_direction,
       report("cbDConfigPort",
              "direction 0 is not supported (only 1, output)")},
      {"", "bit 0 10 6 1", code::port_not_configured,
       report("cbDBitOut",
              "port 10 is not configured (call cbDConfigPort(0, "
              "10, 1) first)")},
      {config, "bit 2 10 0 1", code::bad_board,
       report("cbDBitOut", "board 2 does not exist (only board 0)")},
      {config, "bit 0 9 0 1", code::bad_port,
       report("cbDBitOut", "port 9 is not a port of board 0 (only port 10)")},
      {config, "bit 0 10 8 1", code::bad_line,
       report("cbDBitOut", "line 8 is not a line of port 10 (0 to 7)")},
      {config, "bit 0 10 -1 1", code::bad_line,
       report("cbDBitOut", "line -1 is not a line of port 10 (0 to 7)")},
      {config, "bit 0 10 0 2", code::bad_level,
       report("cbDBitOut", "level 2 is not a level (0 or 1)")},
      {config, "bit 0 10 0 -1", code::bad_level,
       report("cbDBitOut", "level -1 is not a level (0 or 1)")},
      {"", "revision null", code::null_revision,
       report("cbDeclareRevision", "revision is a null pointer")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.setup + " " + c.call);
    fs::remove_all(state_folder());

    // After the fault the port works, and the faulty call changed nothing
    // (a rejected configuration configured nothing, a rejected write set
    // no line).
    const auto r =
        drive(c.setup + " " + c.call + " " + config + " bit 0 10 6 1");

    EXPECT_EQ(r.exit_code, 0);
    // A setup here is at most one call, so it adds one 0. The row with config and "bit 0 10 8 1"
    // expects 0, bad_line, 0, 0; a setup of two calls would need two zeros here.
    const std::string setup_codes = c.setup.empty() ? "" : codes({0});
    EXPECT_EQ(r.out, setup_codes + codes({c.code, 0, 0}));
    EXPECT_EQ(r.err, c.report);
    EXPECT_EQ(state(), "00000010");
  }
}

TEST_F(faults, RejectedConfigurationLeavesThePortUnconfigured) {
  // The second 0 after handling lets the run go on past the rejected direction, so the write can
  // show that the port is still unconfigured.
  const auto r = drive("handling 0 0 config 0 10 2 bit 0 10 0 1");
  EXPECT_EQ(r.out, codes({0, code::bad_direction, code::port_not_configured}));
  // Neither call was accepted, so no state file may have been created.
  EXPECT_FALSE(fs::exists(state_path()));
}

TEST_F(faults, SilentReportingStillReturnsEachCode) {
  const auto r = drive(
      "handling 0 0 bit 0 10 0 1 config 0 10 0 config 0 10 1 bit 0 10 9 1 "
      "bit 0 10 1 5 bit 0 10 1 1");
  EXPECT_EQ(r.out, codes({0, code::port_not_configured, code::bad_direction, 0,
                          code::bad_line, code::bad_level, 0}));
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(state(), "01000000");
}

TEST_F(faults, HandlingOtherThanZeroEndsTheProcessWithStatusOne) {
  struct handling_case {
    std::string handling;
    std::string err;
  };
  const std::string line_fault =
      report("cbDBitOut", "line 9 is not a line of port 10 (0 to 7)");
  // The first number decides whether the fault is printed (3 and 1 print, 0 is silent), the second
  // whether the process ends. The values 1, -1 and 2 show that a nonzero second number ends it,
  // whatever its sign.
  const std::vector<handling_case> cases{
      {"3 1", line_fault},
      {"1 -1", line_fault},
      {"0 2", ""},  // silent, and still ends the process
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.handling);
    fs::remove_all(state_folder());

    const auto r = drive("handling " + c.handling +
                         " config 0 10 1 bit 0 10 3 1 bit 0 10 9 1 "
                         "bit 0 10 4 1");

    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out, codes({0, 0, 0}));  // nothing after the fault ran
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(state(), "00010000");
  }
}

TEST_F(faults, NormalRunPrintsNothing) {
  // Eleven calls, each giving one code: a pulses call counts once, however many writes it makes.
  // The lines raised by single writes, 2 and 5, are lowered again at the end, so the final state
  // is all low.
  const std::string program_calls =
      "revision 6.1 handling 3 0 config 0 10 1 bit 0 10 0 0 bit 0 10 1 0 "
      "bit 0 10 2 1 bit 0 10 5 1 pulses 500 0 pulses 500 3 bit 0 10 2 0 "
      "bit 0 10 5 0";
  for (const bool logged : {false, true}) {
    SCOPED_TRACE(logged ? "logged" : "not logged");
    const auto r = drive(program_calls,
                         logged ? with_log() : process_runner::environment{});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, codes({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(state(), "00000000");
  }
}

TEST_F(faults, NoBoardFaultMakesBoardZeroAbsent) {
  const auto r = drive(
      "revision 6.1 handling 3 0 config 0 10 1 bit 0 10 0 1 bit 0 10 1 1 "
      "config 0 10 1 bit 0 10 8 1",
      {{"BOARDSIM_FAULT", "noboard"}});

  EXPECT_EQ(r.out, codes({0, 0, code::no_board, code::no_board, code::no_board,
                          code::no_board, code::no_board}));
  // Reported once for each function rather than on every write.
  EXPECT_EQ(r.err,
            report("cbDConfigPort", "no board 0 (BOARDSIM_FAULT=noboard)") +
                report("cbDBitOut", "no board 0 (BOARDSIM_FAULT=noboard)"));
  EXPECT_FALSE(fs::exists(state_folder()));
}

TEST_F(faults, UnknownSettingsAreReportedOnceAndIgnored) {
  const std::string call_us_known = " ignored (microseconds, 0 to 1000000)";
  // These values sit at the edges of what is accepted: a count of zero, missing or negative,
  // trailing text, a number just above the range, a leading space, and a point without digits.
  // "1e3" is refused although 1000 would be in range, so exponents are not read.
  const std::vector<std::pair<std::string, std::string>> cases{
      {"BOARDSIM_FAULT", "sometimes"},  {"BOARDSIM_FAULT", "kill:0"},
      {"BOARDSIM_FAULT", "kill:"},      {"BOARDSIM_FAULT", "interrupt:-2"},
      {"BOARDSIM_FAULT", "kill:3x"},    {"BOARDSIM_CALL_US", "-1"},
      {"BOARDSIM_CALL_US", "1e3"},      {"BOARDSIM_CALL_US", "1000000.5"},
      {"BOARDSIM_CALL_US", " 5"},       {"BOARDSIM_CALL_US", "fast"},
      {"BOARDSIM_CALL_US", "."},
  };
  for (const auto& [name, value] : cases) {
    SCOPED_TRACE(name + "=" + value);
    fs::remove_all(state_folder());
    const auto r = drive("revision 6.1 config 0 10 1 bit 0 10 3 1", {{name, value}});
    EXPECT_EQ(r.out, codes({0, 0, 0}));
    // The report names cbDeclareRevision because it is the first library call of the run; the two
    // calls after it must not repeat the message.
    EXPECT_EQ(r.err, report("cbDeclareRevision",
                            "unknown " + name + " value \"" + value + "\"" +
                                (name == "BOARDSIM_FAULT"
                                     ? " ignored (known: noboard, kill:N, interrupt:N)"
                                     : call_us_known)));
    EXPECT_EQ(state(), "00010000");
  }
}

}  // namespace
