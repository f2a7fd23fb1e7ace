// gcodeplot.exe of the 64-bit Windows build under Wine stopped by Ctrl-C
// and resumed, against this build's gcodeplot: the simulated board sends
// the console's Ctrl-C at the same call on both sides (BOARDSIM_FAULT=
// interrupt:N), the console handler's stop leaves the drivers on and the
// record written, and --resume makes the rest: the two runs' calls are the
// Linux runs' call for call. A console event needs a console, so the
// stopped Windows run is given a terminal of its own (script(1)), where
// Wine makes one. Skipped outside the Windows stage.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "process_runner.h"
#include "wine_stage.h"

namespace fs = std::filesystem;

namespace {

const char* const part =
    "G21 G90\nG1 X6 Y2\nG2 X2 Y6 R5\nG4 P0.05\nG0 X-3 Y1\nG3 X1 Y-3 I2 J-2\nG1 X0 Y0\n";

struct side_runs {
  int stopped_status = -1;
  int resumed_status = -1;
  std::string port_between;  // the levels the stop left
  std::string port_after;
  std::string log;           // both runs' calls
  bool record_left = false;  // after the resumption
};

}  // namespace

TEST(GcodeplotResumeUnderWine, AStopByCtrlCAndItsResumptionMakeTheLinuxRunsCalls) {
  const auto stage = wine_stage_for("gcodeplot-resume");
  if (!stage) {
    GTEST_SKIP() << "STEPTABLE_WINDOWS_BUILD is not set: run tools/run-windows-tests";
  }
  const fs::path& root = stage->root;
  fs::copy_file(stage->build / "gcodeplot" / "gcodeplot.exe", root / "programs" / "gcodeplot.exe");
  fs::copy_file(stage->build / "boardsim" / "cbw64.dll", root / "programs" / "cbw64.dll");
  const std::string fault = "interrupt:2500";

  std::vector<side_runs> sides;
  for (const bool windows : {false, true}) {
    const fs::path folder = root / (windows ? "windows" : "linux");
    fs::create_directories(folder / "work");
    fs::create_directories(folder / "board");
    std::ofstream(folder / "work" / "stepcfg2.txt", std::ios::binary) << "200 1.0 0\n200 1.0 1\n";
    std::ofstream(folder / "work" / "part.nc", std::ios::binary) << part;
    std::ofstream(folder / "work" / "answers.txt", std::ios::binary) << "0 Y\n";
    const std::string board =
        windows ? wine_support::windows_path(folder / "board") : (folder / "board").string();
    const std::string log =
        windows ? wine_support::windows_path(folder / "runs.log") : (folder / "runs.log").string();
    const std::string program = windows ? (root / "programs" / "gcodeplot.exe").string()
                                        : std::string(STEPTABLE_BUILD_DIR) + "/gcodeplot/gcodeplot";
    const process_runner::environment board_variables = {
        {"BOARDSIM_DIR", board}, {"BOARDSIM_LOG", log}, {"WINEDEBUG", "-all"}, {"TZ", "UTC0"}};
    process_runner::environment stopping = board_variables;
    stopping.emplace_back("BOARDSIM_FAULT", fault);

    side_runs runs;
    const process_runner::result stopped =
        windows
            ? process_runner::run(
                  "/usr/bin/script",
                  {"-qec", stage->loader + " " + program + " part.nc < answers.txt", "/dev/null"},
                  stopping, "", (folder / "work").string())
            : process_runner::run(program, {"part.nc"}, stopping, "0 Y\n",
                                  (folder / "work").string());
    runs.stopped_status = stopped.exit_code;
    runs.port_between = wine_support::read_file(folder / "board" / "board0-port10");
    const std::vector<std::string> resume_args = windows
                                                     ? std::vector<std::string>{program, "--resume"}
                                                     : std::vector<std::string>{"--resume"};
    const process_runner::result resumed =
        process_runner::run(windows ? stage->loader : program, resume_args, board_variables, "Y\n",
                            (folder / "work").string());
    runs.resumed_status = resumed.exit_code;
    EXPECT_EQ(resumed.exit_code, 0) << resumed.out << resumed.err;
    runs.port_after = wine_support::read_file(folder / "board" / "board0-port10");
    runs.log = wine_support::read_file(folder / "runs.log");
    runs.record_left = fs::exists(folder / "work" / "gcodeplot.resume");
    sides.push_back(runs);
  }
  const side_runs& on_linux = sides[0];
  const side_runs& on_windows = sides[1];
  EXPECT_EQ(on_linux.stopped_status, 4);
  EXPECT_EQ(on_windows.stopped_status, 4);
  EXPECT_EQ(on_linux.port_between, "00101100");
  EXPECT_EQ(on_windows.port_between, on_linux.port_between);
  EXPECT_EQ(on_windows.resumed_status, 0);
  EXPECT_EQ(on_windows.port_after, "00000000");
  EXPECT_FALSE(on_windows.record_left);
  EXPECT_GT(on_linux.log.size(), 2500U * 10);
  EXPECT_TRUE(on_windows.log == on_linux.log)
      << "the calls differ: " << on_windows.log.size() << " bytes of log on Windows, "
      << on_linux.log.size() << " on Linux";
}
