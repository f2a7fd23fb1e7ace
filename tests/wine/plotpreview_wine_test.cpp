// plotpreview.exe of the 64-bit Windows build under Wine, alone in its
// folder with no board DLL anywhere near, against this build's plotpreview:
// the same report, refusals and usage, but for the times measured on the
// spot. Skipped outside the Windows stage, as the comparison beside it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "process_runner.h"
#include "wine_stage.h"

namespace fs = std::filesystem;

namespace {

struct preview_case {
  const char* name;
  const char* config;
  std::vector<std::string> args;
  const char* answers;
};

// The measured figures and what follows from them: the duration, its
// parts, the feed and the time at which the path leaves the travel.
std::string without_timing(std::string text) {
  static const std::regex crlf("\r\n");
  static const std::regex timed(R"((Estimated duration|  pacing|  board calls|Feed):[^\n]*)");
  static const std::regex into(R"(\d+:\d\d:\d\d into the run)");
  text = std::regex_replace(text, crlf, "\n");
  return std::regex_replace(std::regex_replace(text, timed, "$1: <timed>"), into,
                            "<time> into the run");
}

TEST(PlotpreviewUnderWine, ReportsAsOnLinuxWithoutAnyBoardDll) {
  const auto stage = wine_stage_for("plotpreview");
  if (!stage) {
    GTEST_SKIP() << "STEPTABLE_WINDOWS_BUILD is not set: run tools/run-windows-tests";
  }
  const fs::path& root = stage->root;
  const std::string& loader = stage->loader;
  fs::create_directories(root / "work");
  const fs::path exe = root / "programs" / "plotpreview.exe";
  fs::copy_file(stage->build / "plotpreview" / "plotpreview.exe", exe);

  const char* const demo = "400 5.0 1\n400 5.0 0\n";
  const preview_case cases[] = {
      {"the demo's spiral", demo, {"spiral"}, "20 15 3 100 20 Y\n"},
      {"a dragon leaving its travel", "200 1.0 0\n-200 1.0 1\n",
       {"dragon", "--travel", "-5,5,-5,5", "--call-time", "120"}, "4 0.75 10\n"},
      {"a refused calibration", "400 5.0 2\n400 5.0 0\n", {"dragon"}, "4 0.75 10\n"},
      {"a refused order", demo, {"dragon"}, "26 0.75 10\n"},
      {"bad usage", demo, {"circle"}, ""},
  };
  for (const preview_case& c : cases) {
    SCOPED_TRACE(c.name);
    std::ofstream(root / "work" / "stepcfg2.txt", std::ios::binary) << c.config;
    const auto on_linux =
        process_runner::run(PLOTPREVIEW_PROGRAM, c.args, {}, c.answers, (root / "work").string());
    std::vector<std::string> words = {exe.string()};
    words.insert(words.end(), c.args.begin(), c.args.end());
    const auto under_wine = process_runner::run(
        loader, words, {{"WINEDEBUG", "-all"}, {"WINEDLLOVERRIDES", "winedbg.exe=d"}}, c.answers,
        (root / "work").string());
    EXPECT_EQ(under_wine.exit_code, on_linux.exit_code);
    EXPECT_EQ(without_timing(under_wine.out), without_timing(on_linux.out));
    EXPECT_EQ(without_timing(under_wine.err), without_timing(on_linux.err));
  }
  if (!testing::Test::HasFailure()) {
    fs::remove_all(root);
  }
}

}  // namespace
