// The 64-bit package installed as INSTALL-WINDOWS.txt says, on a table
// computer where the board maker's cbw64.dll sits next to the programs: a
// stand-in of the same name (windows/stand-in-board) that records every
// load and call in stand-in-board-calls.txt beside itself. The notes'
// command blocks are run as they are printed there, in a command prompt
// under Wine: the dry run must never load the stand-in, and the real run
// must. Beside it, the simulated DLL's own account of itself as the
// package's note gives it. Skipped outside the Windows stage, as the
// comparison beside it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "process_runner.h"
#include "wine_support.h"

namespace fs = std::filesystem;
using namespace wine_support;

namespace {

using command_block = std::vector<std::string>;

// The commands of the notes, in blocks of consecutive lines typed after a
// prompt ("    C:\steptable> make-dry-run").
std::vector<command_block> command_blocks(const std::string& notes) {
  static const std::regex prompt(R"(^    [A-Z]:\\[^>]*> (.+)$)");
  std::vector<command_block> blocks;
  bool in_block = false;
  std::istringstream lines(notes);
  std::string line;
  while (std::getline(lines, line)) {
    if (!line.empty() && line.back() == '\r') {
      line.pop_back();
    }
    std::smatch match;
    if (std::regex_match(line, match, prompt)) {
      if (!in_block) {
        blocks.emplace_back();
      }
      blocks.back().push_back(match[1]);
      in_block = true;
    } else {
      in_block = false;
    }
  }
  return blocks;
}

// The first block holding a command that contains word.
std::size_t block_with(const std::vector<command_block>& blocks, const std::string& word) {
  for (std::size_t i = 0; i < blocks.size(); ++i) {
    for (const std::string& command : blocks[i]) {
      if (command.find(word) != std::string::npos) {
        return i;
      }
    }
  }
  throw std::runtime_error("INSTALL-WINDOWS.txt shows no command with " + word);
}

const char* const stand_in_record = "stand-in-board-calls.txt";

class DryRunRecipe : public testing::Test {
 protected:
  void SetUp() override {
    const char* build = std::getenv("STEPTABLE_WINDOWS_BUILD");
    if (build == nullptr) {
      GTEST_SKIP() << "STEPTABLE_WINDOWS_BUILD is not set: run tools/run-windows-tests";
    }
    build_ = build;
    const std::string name = testing::UnitTest::GetInstance()->current_test_info()->name();
    root_ = fs::temp_directory_path() /
            ("steptable-wine-" + name + "-" + std::to_string(::getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_);
    // Step 2 of the notes: the package's folder copied to C:\steptable (its
    // install tree is the zip's contents, checked by package_contents).
    install_ = root_ / "steptable";
    const auto installed = process_runner::run(
        CMAKE_PROGRAM, {"--install", build_.string(), "--prefix", install_.string()});
    ASSERT_EQ(installed.exit_code, 0) << installed.out << installed.err;
    // Step 3: the board maker's library next to the programs.
    stand_in_ = build_ / "windows" / "stand-in-board" / "cbw64.dll";
    fs::copy_file(stand_in_, install_ / "cbw64.dll");
    notes_ = command_blocks(read_file(install_ / "INSTALL-WINDOWS.txt"));
  }
  void TearDown() override {
    if (!root_.empty() && !HasFailure()) {
      fs::remove_all(root_);
    }
  }

  // Runs the commands in one command prompt, as typed, with C:\steptable
  // standing for this test's installation; stops at the first that fails.
  // A batch file typed at the prompt returns to it, which in a script takes
  // "call"; the browser that "start" would open is left out.
  process_runner::result run_commands(const command_block& commands,
                                      const std::string& answers) const {
    static const std::regex built_in(R"(^(cd|set|if) .*)");
    std::string script = "@echo off\r\n";
    for (const std::string& command : commands) {
      if (command.starts_with("start ")) {
        continue;
      }
      const std::string typed = replace_all(command, "C:\\steptable", windows_path(install_));
      script += (std::regex_match(typed, built_in) ? "" : "call ") + typed + "\r\n";
      script += "if errorlevel 1 exit /b 1\r\n";
    }
    const fs::path file = root_ / "commands.cmd";
    std::ofstream(file, std::ios::binary) << script;
    return process_runner::run(wine_loader(), {"cmd", "/c", windows_path(file)},
                               {{"WINEDEBUG", "-all"},
                                {"WINEDLLOVERRIDES", "winedbg.exe=d"},
                                {"BOARDSIM_DIR", windows_path(root_ / "board")},
                                {"BOARDSIM_LOG", ""},
                                {"TZ", "UTC0"}},
                               answers, root_.string());
  }

  std::string notice() const {
    return "cbw64: simulated board: not the board maker's cbw64.dll, no table moves; line levels "
           "in " +
           windows_path(root_ / "board") + "\\board0-port10\n";
  }

  fs::path build_;
  fs::path root_;
  fs::path install_;
  fs::path stand_in_;
  std::vector<command_block> notes_;
};

// A small spiral on the sample calibration, confirmed.
constexpr const char* spiral_answers = "5 4 1 40 0 Y\n";

TEST_F(DryRunRecipe, DryRunAndItsPathNeverReachTheBoardMakersLibrary) {
  // The notes look at the path right after the dry run.
  const std::size_t look = block_with(notes_, "pathreplay");
  ASSERT_GT(look, 0U);
  command_block commands = notes_[look - 1];
  commands.insert(commands.end(), notes_[look].begin(), notes_[look].end());

  const auto r = run_commands(commands, spiral_answers);
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_FALSE(fs::exists(install_ / stand_in_record))
      << "the board maker's library was loaded:\n"
      << read_file(install_ / stand_in_record);
  EXPECT_EQ(read_file(install_ / "cbw64.dll"), read_file(stand_in_))
      << "the board maker's library was changed";
  // The simulated board said what it is, once, and the run went through it.
  EXPECT_TRUE(r.err.starts_with(notice())) << r.err;
  EXPECT_EQ(r.err.find("simulated board", notice().size()), std::string::npos) << r.err;
  const fs::path folder = install_ / "dry-run";
  const std::string log = read_file(folder / "board.log");
  EXPECT_TRUE(log.starts_with("cbDeclareRevision 6.1\ncbErrHandling 3 0\ncbDConfigPort 0 10 1\n"))
      << log.substr(0, 200);
  ASSERT_GT(log.size(), 1000U);
  EXPECT_EQ(read_file(root_ / "board" / "board0-port10"), "00000000");

  // pathreplay.exe read that log as the Linux pathreplay reads it, with
  // the same calibration, in a folder of its own.
  const fs::path linux_folder = root_ / "linux";
  fs::create_directories(linux_folder);
  fs::copy_file(folder / "board.log", linux_folder / "board.log");
  fs::copy_file(folder / "stepcfg2.txt", linux_folder / "stepcfg2.txt");
  const auto on_linux = process_runner::run(PATHREPLAY_PROGRAM, {"--svg", "path.svg", "board.log"},
                                            {}, "", linux_folder.string());
  ASSERT_EQ(on_linux.exit_code, 0) << on_linux.err;
  EXPECT_NE(on_linux.out.find("pulses"), std::string::npos) << on_linux.out;
  EXPECT_TRUE(replace_all(r.out, "\r\n", "\n").ends_with(on_linux.out)) << r.out;
  EXPECT_EQ(read_file(folder / "path.svg"), read_file(linux_folder / "path.svg"));
}

// The check above can fail: the notes' real run, from the programs'
// folder, loads the stand-in and calls it, and the simulated board says
// nothing.
TEST_F(DryRunRecipe, RealRunReachesTheBoardMakersLibrary) {
  const std::size_t real_run = block_with(notes_, "pathreplay") + 1;
  ASSERT_LT(real_run, notes_.size()) << "the notes show the real run after the look at the path";
  const auto r = run_commands(notes_[real_run], "5 4 1 40 0 n\n");
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
  const std::string calls = read_file(install_ / stand_in_record);
  EXPECT_TRUE(calls.starts_with("loaded\ncbDeclareRevision\ncbErrHandling\ncbDConfigPort 0 10 1\n"))
      << calls;
  EXPECT_EQ(r.err.find("simulated board"), std::string::npos) << r.err;
}

// The notes' G-code section, with the package's sample: the preview and
// the dry run never reach the board maker's library, and the dry run makes
// the calls the Linux gcodeplot makes for the same answers.
TEST_F(DryRunRecipe, GcodePreviewAndDryRunOfTheSampleStayOnTheSimulatedBoard) {
  // The dry-run folder, made as the notes make it first.
  command_block make = notes_[block_with(notes_, "make-dry-run")];
  while (!make.empty() && make.back().find("make-dry-run") == std::string::npos) {
    make.pop_back();
  }
  const auto made = run_commands(make, "");
  ASSERT_EQ(made.exit_code, 0) << made.out << made.err;

  const command_block preview_block = notes_[block_with(notes_, "plotpreview gcode")];
  const auto preview = run_commands(preview_block, "20\n");
  EXPECT_EQ(preview.exit_code, 0) << preview.out << preview.err;
  EXPECT_NE(preview.out.find("Preview of the run (nothing moved):"), std::string::npos)
      << preview.out;

  // The dry run is typed at the prompt the preview left, in dry-run.
  command_block dry_run = {preview_block.front()};
  const command_block& gcode_block = notes_[block_with(notes_, "gcodeplot")];
  dry_run.insert(dry_run.end(), gcode_block.begin(), gcode_block.end());
  const auto r = run_commands(dry_run, "20 Y\n");
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_FALSE(fs::exists(install_ / stand_in_record))
      << "the board maker's library was loaded:\n"
      << read_file(install_ / stand_in_record);
  EXPECT_EQ(read_file(root_ / "board" / "board0-port10"), "00000000");
  EXPECT_TRUE(fs::exists(install_ / "dry-run" / "gcode.svg"));

  const fs::path linux_folder = root_ / "linux";
  fs::create_directories(linux_folder);
  fs::copy_file(install_ / "dry-run" / "stepcfg2.txt", linux_folder / "stepcfg2.txt");
  const auto on_linux = process_runner::run(
      std::string(STEPTABLE_BUILD_DIR) + "/gcodeplot/gcodeplot",
      {(install_ / "sample.gcode").string()},
      {{"BOARDSIM_DIR", (linux_folder / "board").string()},
       {"BOARDSIM_LOG", (linux_folder / "board.log").string()}},
      "20 Y\n", linux_folder.string());
  ASSERT_EQ(on_linux.exit_code, 0) << on_linux.out << on_linux.err;
  const std::string log = read_file(install_ / "dry-run" / "board.log");
  ASSERT_GT(log.size(), 1000U);
  EXPECT_TRUE(log == read_file(linux_folder / "board.log"))
      << "the dry run's calls differ from the Linux gcodeplot's";
}

// A cbw64.dll in the dry-run folder that is not the simulated board (the
// board maker's, copied there by hand) is kept, and the dry run stops
// before any program runs.
TEST_F(DryRunRecipe, MakeDryRunKeepsAnotherLibraryInItsFolder) {
  fs::create_directories(install_ / "dry-run");
  fs::copy_file(stand_in_, install_ / "dry-run" / "cbw64.dll");
  const auto r = run_commands(notes_[block_with(notes_, "make-dry-run")], spiral_answers);
  EXPECT_NE(r.exit_code, 0);
  EXPECT_NE(r.err.find("is not this package's simulated board"), std::string::npos) << r.err;
  EXPECT_EQ(read_file(install_ / "dry-run" / "cbw64.dll"), read_file(stand_in_));
  EXPECT_FALSE(fs::exists(install_ / "dry-run" / "spiralplot.exe"));
  EXPECT_FALSE(fs::exists(install_ / "dry-run" / stand_in_record));
}

}  // namespace

// What the package's note on the simulated board says of it: its reports
// and its trace name cbw64, and without the board portreset has 9 calls
// refused and 2 lines printed, one per function.
TEST(SimulatedDllUnderWine, NamesItselfAndReportsAnAbsentBoardOncePerFunction) {
  const char* build = std::getenv("STEPTABLE_WINDOWS_BUILD");
  if (build == nullptr) {
    GTEST_SKIP() << "STEPTABLE_WINDOWS_BUILD is not set: run tools/run-windows-tests";
  }
  const fs::path root =
      fs::temp_directory_path() / ("steptable-wine-named-dll-" + std::to_string(::getpid()));
  fs::remove_all(root);
  fs::create_directories(root / "board");
  fs::copy_file(fs::path(build) / "portreset" / "portreset.exe", root / "portreset.exe");
  fs::copy_file(fs::path(build) / "boardsim" / "cbw64.dll", root / "cbw64.dll");
  const auto r = process_runner::run(wine_loader(), {(root / "portreset.exe").string()},
                                     {{"WINEDEBUG", "-all"},
                                      {"WINEDLLOVERRIDES", "winedbg.exe=d"},
                                      {"BOARDSIM_DIR", windows_path(root / "board")},
                                      {"BOARDSIM_LOG", windows_path(root / "board.log")},
                                      {"BOARDSIM_VCD", windows_path(root / "board.vcd")},
                                      {"BOARDSIM_FAULT", "noboard"}},
                                     "", root.string());
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.err,
            "cbw64: simulated board: not the board maker's cbw64.dll, no table moves; line levels "
            "in " + windows_path(root / "board") + "\\board0-port10\n"
            "cbw64: cbDConfigPort: no board 0 (BOARDSIM_FAULT=noboard)\n"
            "cbw64: cbDBitOut: no board 0 (BOARDSIM_FAULT=noboard)\n");
  const std::string log = read_file(root / "board.log");
  std::size_t refused = 0;
  for (std::size_t at = log.find(" refused 2\n"); at != std::string::npos;
       at = log.find(" refused 2\n", at + 1)) {
    ++refused;
  }
  EXPECT_EQ(refused, 9U) << log;
  EXPECT_TRUE(read_file(root / "board.vcd").starts_with("$version cbw64.dll simulated board $end\n"));
  if (!testing::Test::HasFailure()) {
    fs::remove_all(root);
  }
}
