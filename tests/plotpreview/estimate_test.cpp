// The estimate's inputs as whole processes on the simulated board:
// porttime's figure follows the board's time per call (BOARDSIM_CALL_US),
// writes nothing but line 6 low, and plotpreview's estimate follows the
// figure given to --call-time; a refused write and bad usage end without a
// figure. The feed the report gives with and without a call time.
#include <chrono>
#include <regex>

#include "whole_process.h"

namespace {

const std::string demo_config = "400 5.0 1\n400 5.0 0\n";

using Porttime = WholeProcess;
using Estimate = WholeProcess;

double number_after(const std::string& text, const std::regex& pattern) {
  std::smatch m;
  return std::regex_search(text, m, pattern) ? std::stod(m[1].str()) : -1.0;
}

double printed_call_time(const std::string& out) {
  static const std::regex call_time(R"(For plotpreview: --call-time (\S+)\n)");
  return number_after(out, call_time);
}

TEST_F(Porttime, MeasuresTheBoardsCallWritingLineSixLowOnly) {
  write_port("00100100");
  const program_run slow =
      run(PORTTIME_PROGRAM, "", {{"BOARDSIM_CALL_US", "250"}}, {"--seconds", "0.1"});
  ASSERT_EQ(slow.result.exit_code, 0) << slow.result.err;
  // Every call spins 250 us on the clock: never less. The upper bound
  // catches a figure in the wrong unit (250000 in nanoseconds) and leaves
  // room for a busy machine, where the wall clock runs on while the
  // program waits for a core (1582 us seen at load 14).
  const double figure = printed_call_time(slow.result.out);
  EXPECT_GE(figure, 250.0) << slow.result.out;
  EXPECT_LT(figure, 25000.0) << slow.result.out;
  EXPECT_EQ(slow.port, "00100100");
  ASSERT_GT(slow.log.size(), 3U);
  EXPECT_EQ(std::vector<std::string>(slow.log.begin(), slow.log.begin() + 3),
            (std::vector<std::string>{"cbDeclareRevision 6.1", "cbErrHandling 3 0",
                                      "cbDConfigPort 0 10 1"}));
  for (std::size_t i = 3; i < slow.log.size(); ++i) {
    ASSERT_EQ(slow.log[i], "cbDBitOut 0 10 6 0") << "call " << i;
  }

  // Without the setting the board's calls take nanoseconds (no log: it
  // would hold millions of lines).
  const program_run fast = run(PORTTIME_PROGRAM, "", {{"BOARDSIM_LOG", ""}}, {"--seconds", "0.05"});
  ASSERT_EQ(fast.result.exit_code, 0) << fast.result.err;
  EXPECT_GT(printed_call_time(fast.result.out), 0.0) << fast.result.out;
  EXPECT_LT(printed_call_time(fast.result.out), 5.0) << fast.result.out;
}

TEST_F(Porttime, WithTheLogOnMakesABoundedNumberOfWritesAndSaysTheLogIsInTheFigure) {
  // The simulated board's calls take nanoseconds: a tenth of a second of
  // them unbounded would log millions of lines.
  const program_run logged = run(PORTTIME_PROGRAM, "", {}, {"--seconds", "0.1"});
  ASSERT_EQ(logged.result.exit_code, 0) << logged.result.err;
  static const std::regex writes(R"(Wrote line 6 low (\d+) times)");
  const double made = number_after(logged.result.out, writes);
  EXPECT_GT(made, 0.0) << logged.result.out;
  EXPECT_LE(made, 200000.0) << logged.result.out;
  EXPECT_EQ(static_cast<double>(logged.log.size()), made + 3.0);  // the port's set-up
  EXPECT_NE(logged.result.out.find("(BOARDSIM_LOG) was on: its cost is in the figure"),
            std::string::npos)
      << logged.result.out;
  EXPECT_GT(printed_call_time(logged.result.out), 0.0) << logged.result.out;

  const program_run unlogged = run(PORTTIME_PROGRAM, "", {{"BOARDSIM_LOG", ""}}, {"--seconds", "0.01"});
  ASSERT_EQ(unlogged.result.exit_code, 0) << unlogged.result.err;
  EXPECT_EQ(unlogged.result.out.find("BOARDSIM_LOG"), std::string::npos) << unlogged.result.out;
}

TEST_F(Estimate, FollowsTheBoardsTimePerCall) {
  write_config(demo_config);
  const process_runner::environment slow_board = {{"BOARDSIM_CALL_US", "400"},
                                                  {"BOARDSIM_LOG", ""}};
  const program_run measured = run(PORTTIME_PROGRAM, "", slow_board, {"--seconds", "0.05"});
  ASSERT_EQ(measured.result.exit_code, 0) << measured.result.err;
  const std::string call_time = std::to_string(printed_call_time(measured.result.out));

  const std::string answers = "0 0.1 0\n";  // delay 0: the board's calls are the run
  const program_run preview = run(PLOTPREVIEW_PROGRAM, answers, {}, {"dragon", "--call-time", call_time});
  ASSERT_EQ(preview.result.exit_code, 0) << preview.result.err;
  static const std::regex calls(R"(Board calls: (\d+) in all)");
  static const std::regex call_seconds(R"(  board calls: (\S+) s: )");
  static const std::regex total(R"(Estimated duration: \S+ \((\S+) s\))");
  const double board_calls = number_after(preview.result.out, calls);
  const double estimate = number_after(preview.result.out, total);
  ASSERT_GT(board_calls, 100.0) << preview.result.out;
  EXPECT_NEAR(number_after(preview.result.out, call_seconds),
              board_calls * std::stod(call_time) * 1e-6, 0.001)  // printed to 3 decimals
      << preview.result.out;
  EXPECT_GE(estimate + 0.0005, board_calls * 400e-6) << preview.result.out;  // printed to 3 decimals

  // The run on the same board lasts at least its calls' time, which the
  // estimate holds.
  const auto start = std::chrono::steady_clock::now();
  const program_run plotted = run(dragonplot_program(), "0 0.1 0 Y\n", slow_board);
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  ASSERT_EQ(plotted.result.exit_code, 0) << plotted.result.err;
  EXPECT_GE(took.count(), board_calls * 400e-6);
}

TEST_F(Porttime, RefusedWritesAndBadUsageGiveNoFigure) {
  const program_run absent =
      run(PORTTIME_PROGRAM, "", {{"BOARDSIM_FAULT", "noboard"}}, {"--seconds", "0.01"});
  EXPECT_EQ(absent.result.exit_code, 1);
  EXPECT_EQ(absent.result.out, "");
  EXPECT_NE(absent.result.err.find("porttime: the board refused a write of line 6"),
            std::string::npos)
      << absent.result.err;

  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"--seconds"}, {"--seconds", "0"}, {"--seconds", "2s"}, {"--seconds", "nan"},
           {"--seconds", "4000"}, {"--calls"}, {"spiral"}}) {
    const program_run bad = run(PORTTIME_PROGRAM, "", {}, args);
    EXPECT_EQ(bad.result.exit_code, 2) << args.back();
    EXPECT_NE(bad.result.err.find("\nUsage: porttime "), std::string::npos) << bad.result.err;
    EXPECT_EQ(bad.result.out, "");
    EXPECT_TRUE(bad.log.empty()) << "bad usage reached the board";
  }
  const program_run help = run(PORTTIME_PROGRAM, "", {}, {"--help"});
  EXPECT_EQ(help.result.exit_code, 0);
  EXPECT_NE(help.result.out.find("--call-time"), std::string::npos);
  EXPECT_TRUE(help.log.empty());
}

TEST_F(Estimate, TheFeedIsAFigureOnlyWhereSomethingBesidesTheBoardSetsIt) {
  // 80 steps/mm on X, 40 on Y: 0.0125 and 0.025 mm a step.
  write_config("400 5.0 1\n200 5.0 0\n");
  struct feed_case {
    const char* answers;
    std::vector<std::string> args;
    const char* feed;  // the line, or its start when the figure is measured
  };
  const feed_case cases[] = {
      {"0 0.75 0\n", {"dragon"},
       "Feed: X as fast as the board takes its calls, Y as fast as the board takes its calls "
       "(no wait between pulses: porttime measures the board's calls, for --call-time)\n"},
      {"0 0.75 0\n", {"dragon", "--call-time", "0"},
       "Feed: X as fast as the board takes its calls, Y as fast as the board takes its calls "
       "(no wait"},
      // Two calls of 100 us a step, and a pace() of nanoseconds.
      {"0 0.75 0\n", {"dragon", "--call-time", "100"},
       "Feed: X 62.5 mm/s, the board's calls alone, Y 125 mm/s, the board's calls alone "
       "(one axis moving alone)\n"},
      {"0 0.75 5\n", {"dragon", "--call-time", "100"}, "Feed: X "},
      {"0 0.75 5\n", {"dragon"}, "Feed: X "},
  };
  for (const feed_case& c : cases) {
    SCOPED_TRACE(c.answers + c.args.back());
    const program_run seen = run(PLOTPREVIEW_PROGRAM, c.answers, {}, c.args);
    ASSERT_EQ(seen.result.exit_code, 0) << seen.result.err;
    const std::size_t at = seen.result.out.find("Feed: ");
    ASSERT_NE(at, std::string::npos) << seen.result.out;
    const std::string line = seen.result.out.substr(at, seen.result.out.find('\n', at) + 1 - at);
    EXPECT_TRUE(line.starts_with(c.feed)) << line;
  }
  // With a wait: Y's delay is scaled by the ratio of steps per millimetre
  // (to 10), so both axes make about the same feed, each from its own
  // wait, well below a wait of 1 us; and the note of the call time they
  // assume.
  const program_run waiting = run(PLOTPREVIEW_PROGRAM, "0 0.75 5\n", {}, {"dragon"});
  static const std::regex figures(
      R"(Feed: X (\S+) mm/s, Y (\S+) mm/s \(one axis moving alone, on the simulated board: )"
      R"(a real board's calls make it slower, see --call-time\)\n)");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(waiting.result.out, m, figures)) << waiting.result.out;
  EXPECT_LT(std::stod(m[1].str()), 0.0125 / 1e-6);
  // Each feed is one axis's step over its own measured wait: Y's wait is of
  // the scaled delay. (The two waits are measured apart, so the feeds are
  // compared through the terms they were measured at, not as timings.)
  static const std::regex terms(R"(X \S+ us per pulse at 5000 terms, Y \S+ us per pulse at 10000 terms)");
  EXPECT_TRUE(std::regex_search(waiting.result.out, terms)) << waiting.result.out;
}

}  // namespace
