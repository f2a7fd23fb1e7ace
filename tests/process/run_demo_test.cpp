// tools/run-demo's run and report, against the programs of this build:
// what it says after a run made, one not confirmed and one stopped early,
// and that it draws only the path of a run that happened.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "whole_process.h"

namespace {

bool contains(const std::string& text, const std::string& part) {
  return text.find(part) != std::string::npos;
}

// The command the report gives for switching the drivers off: the line
// after the one that names portreset.
std::string portreset_command(const std::string& report) {
  const std::string lead = "Switch them off with portreset:\n  ";
  const std::size_t start = report.find(lead);
  if (start == std::string::npos) {
    return "";
  }
  const std::size_t begin = start + lead.size();
  return report.substr(begin, report.find('\n', begin) - begin);
}

}  // namespace

class RunDemo : public WholeProcess {
 protected:
  // The demo's run in the test's folder, with the answers on standard
  // input; `then` runs after it in the same shell.
  program_run demo(const std::string& answers, const std::string& then = "") const {
    std::ofstream(work_folder + "/path.svg") << "a picture of an earlier run";
    write_config("400 5.0 1\n400 5.0 0\n");
    return run("/bin/bash", answers, {{"DEMO", RUN_DEMO_SCRIPT}, {"BUILD", STEPTABLE_BUILD_DIR}},
               {"-c", "source \"$DEMO\" && demo_run \"$BUILD\"" + then});
  }
  // The demo keeps its board in the folder it runs in.
  std::string demo_board() const { return work_folder + "/board"; }
  std::string demo_port() const {
    std::ifstream port(demo_board() + "/board0-port10");
    return std::string(std::istreambuf_iterator<char>(port), std::istreambuf_iterator<char>());
  }
};

TEST_F(RunDemo, SaysWhatTheRunDidAndDrawsOnlyARunThatHappened) {
  struct row {
    const char* what;
    std::string answers;
    std::string then;  // after the demo's run, in its shell
    std::string port;
    bool picture;
    std::vector<std::string> said;
    std::vector<std::string> not_said;
  };
  const std::vector<std::string> no_run = {
      "No run was made: the table did not move, and there is no picture.",
      "answered\nwith an upper-case Y; any other answer, a lower-case y too,",
      "The motor drivers are still on. Switch them off with portreset:"};
  const std::vector<row> rows = {
      {"confirmed with Y", "20 15 1 10 0 Y\n", "", "00000000", true,
       {"Port lines now (X_STEP X_DIR X_ON Y_STEP Y_DIR Y_ON 6 7): 00000000",
        "Picture of the path: path.svg", "The path the tool took: " + work_folder + "/path.svg"},
       {"No run", "ended early", "portreset"}},
      {"answered with a lower-case y", "20 15 1 10 0 y\n", "", "00100100", false, no_run,
       {"Picture of the path", "The path the tool took"}},
      {"answered with n", "20 15 1 10 0 n\n", "", "00100100", false, no_run, {"The path"}},
      {"end of input at the prompt", "20 15 1 10 0\n", "", "00100100", false, no_run,
       {"The path"}},
      {"an answer refused", "20 15 x\n", "", "00100100", false, no_run, {"The path"}},
      {"stopped early, as by Ctrl-C", "20 15 1 10 0 y\n",
       " >/dev/null; demo_report 130 \"$BUILD\"", "00100100", false,
       {"The run ended early (status 130)",
        "The motor drivers are still on. Switch them off with portreset:"},
       {"No run was made", "The path"}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    const program_run result = demo(r.answers, r.then);
    const std::string& out = result.result.out;
    EXPECT_EQ(result.result.exit_code, 0) << result.result.err;
    EXPECT_EQ(demo_port(), r.port);
    EXPECT_EQ(std::filesystem::exists(work_folder + "/path.svg"), r.picture);
    for (const std::string& part : r.said) {
      EXPECT_TRUE(contains(out, part)) << "missing: " << part << "\n" << out;
    }
    // The plotter's own output comes first; the report starts at the port's levels.
    const std::string report = out.substr(std::min(out.find("Port lines now"), out.size()));
    for (const std::string& part : r.not_said) {
      EXPECT_FALSE(contains(report, part)) << "said: " << part << "\n" << report;
    }
  }
}

TEST_F(RunDemo, ThePortresetCommandItGivesSwitchesTheDriversOff) {
  const program_run refused = demo("20 15 1 10 0 y\n");
  ASSERT_EQ(demo_port(), "00100100");
  const std::string command = portreset_command(refused.result.out);
  ASSERT_NE(command, "") << refused.result.out;
  run(command, "", {{"BOARDSIM_DIR", demo_board()}});
  EXPECT_EQ(demo_port(), "00000000");
}
