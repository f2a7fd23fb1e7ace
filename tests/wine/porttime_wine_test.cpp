// porttime.exe of the 64-bit Windows build under Wine, with the simulated
// cbw64.dll beside it, against this build's porttime on libcbw32.so: both
// measure a slow board (BOARDSIM_CALL_US) at its pace, write line 6 low
// and nothing else, and agree on help, bad usage and a refused write.
// Skipped outside the Windows stage, as the comparison beside it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "process_runner.h"
#include "wine_stage.h"

namespace fs = std::filesystem;

namespace {

std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Windows line ends turned back, and the run of line-6 writes, whose
// length follows the clock, as one line.
std::string comparable(const std::string& text) {
  static const std::regex crlf("\r\n");
  static const std::regex writes("(cbDBitOut 0 10 6 0\n)+");
  return std::regex_replace(std::regex_replace(text, crlf, "\n"), writes, "<line 6 low>\n");
}

// The 64-bit DLL's reports as libcbw32.so's read: without the notice it
// gives once that it is the simulated board, under the Linux library's name.
std::string as_linux_reports(const std::string& text) {
  static const std::regex notice("^cbw64: simulated board: [^\n]*\n");
  static const std::regex name("(^|\n)cbw64: ");
  return std::regex_replace(std::regex_replace(comparable(text), notice, ""), name, "$1cbw32: ");
}

double call_time(const std::string& out) {
  static const std::regex figure(R"(--call-time (\S+)\r?\n)");
  std::smatch m;
  return std::regex_search(out, m, figure) ? std::stod(m[1].str()) : -1.0;
}

// The path as Windows programs under Wine see it, through drive Z:.
std::string windows_path(const fs::path& path) {
  std::string text = "Z:" + fs::absolute(path).string();
  for (char& c : text) {
    c = c == '/' ? '\\' : c;
  }
  return text;
}

TEST(PorttimeUnderWine, MeasuresTheSimulatedBoardAsOnLinux) {
  const auto stage = wine_stage_for("porttime");
  if (!stage) {
    GTEST_SKIP() << "STEPTABLE_WINDOWS_BUILD is not set: run tools/run-windows-tests";
  }
  const fs::path& root = stage->root;
  const fs::path exe = root / "programs" / "porttime.exe";
  fs::copy_file(stage->build / "porttime" / "porttime.exe", exe);
  fs::copy_file(stage->build / "boardsim" / "cbw64.dll", root / "programs" / "cbw64.dll");

  struct side {
    process_runner::result result;
    std::string log;
    std::string port;
  };
  // One run on each side, with the board's state, log and settings.
  const auto run_both = [&](const std::vector<std::string>& args, const char* call_us,
                            const char* fault) {
    std::vector<side> sides;
    for (const bool windows : {false, true}) {
      const fs::path folder = root / (windows ? "windows" : "linux");
      fs::remove_all(folder);
      fs::create_directories(folder / "board");
      std::ofstream(folder / "board" / "board0-port10", std::ios::binary) << "00100100";
      const auto path = [&](const fs::path& p) { return windows ? windows_path(p) : p.string(); };
      process_runner::environment variables = {{"BOARDSIM_DIR", path(folder / "board")},
                                               {"BOARDSIM_LOG", path(folder / "board.log")},
                                               {"BOARDSIM_CALL_US", call_us},
                                               {"BOARDSIM_FAULT", fault}};
      std::vector<std::string> words = {exe.string()};
      words.insert(words.end(), args.begin(), args.end());
      if (windows) {
        variables.insert(variables.end(),
                         {{"WINEDEBUG", "-all"}, {"WINEDLLOVERRIDES", "winedbg.exe=d"}});
      }
      process_runner::result r =
          windows ? process_runner::run(stage->loader, words, variables, "", folder.string())
                  : process_runner::run(PORTTIME_PROGRAM, args, variables, "", folder.string());
      sides.push_back({r, read_text(folder / "board.log"),
                       read_text(folder / "board" / "board0-port10")});
    }
    return sides;
  };

  const auto slow = run_both({"--seconds", "0.1"}, "300", "");
  for (const side& s : slow) {
    EXPECT_EQ(s.result.exit_code, 0) << s.result.err;
    EXPECT_GE(call_time(s.result.out), 300.0) << s.result.out;
    EXPECT_EQ(s.port, "00100100");
  }
  EXPECT_EQ(comparable(slow[1].log), comparable(slow[0].log));
  EXPECT_EQ(comparable(slow[0].log),
            "cbDeclareRevision 6.1\ncbErrHandling 3 0\ncbDConfigPort 0 10 1\n<line 6 low>\n");

  for (const std::vector<std::string>& args :
       std::vector<std::vector<std::string>>{{"--help"}, {"--seconds", "0"}, {"--seconds", "0.01"}}) {
    SCOPED_TRACE(args.back());
    const auto sides = run_both(args, "", args.back() == "0.01" ? "noboard" : "");
    EXPECT_EQ(sides[1].result.exit_code, sides[0].result.exit_code);
    EXPECT_EQ(comparable(sides[1].result.out), comparable(sides[0].result.out));
    EXPECT_EQ(as_linux_reports(sides[1].result.err), comparable(sides[0].result.err));
    EXPECT_EQ(comparable(sides[1].log), comparable(sides[0].log));
  }
  if (!testing::Test::HasFailure()) {
    fs::remove_all(root);
  }
}

}  // namespace
