// Whatever arrives on standard input or in stepcfg2.txt, and whatever
// happens to a run from outside, the programs end in a defined way: exit
// status 0, nothing on standard error, a well-formed board log and state
// file, the spare lines never high, and the port either all low or with
// just the drivers on.
#include <signal.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <regex>

#include "whole_process.h"

namespace {

bool well_formed_log(const std::vector<std::string>& log, std::string& bad) {
  static const std::regex call(
      R"(cbDeclareRevision 6\.1|cbErrHandling 3 0|cbDConfigPort 0 10 1|cbDBitOut 0 10 [0-7] [01])");
  for (const std::string& line : log) {
    if (!std::regex_match(line, call) || line == "cbDBitOut 0 10 6 1" || line == "cbDBitOut 0 10 7 1") {
      bad = line;
      return false;
    }
  }
  return true;
}

bool well_formed_port(const std::string& port) {
  return port.size() == 8 && port.find_first_not_of("01") == std::string::npos;
}

std::string file_text(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Answers and calibration values drawn from pools of ordinary and hostile
// text. The pools are chosen so that every run that starts is short: no
// long delay, no dragon order between 4 and 25, no spiral of many segments.
class hostile_input {
 public:
  explicit hostile_input(std::uint32_t seed) : random_(seed) {}

  std::string config() {
    std::string text;
    for (int axis = 0; axis < 2; ++axis) {
      text += pick({"0", "1", "20", "-20", "2147483647", "99999999999", "-", "x", "nan"}) + gap();
      text += pick({"1", "0.5", "0", "-2", "1e-300", "1e300", "nan", "inf", "1e999", "+"}) + gap();
      text += pick({"0", "1", "1", "0", "2", "-1", "1.0", ""}) + gap();
    }
    if (chance(4)) {
      text += std::string("\0\0 note", 7);
    }
    return text;
  }

  std::string spiral_answers() {
    return answers({{"0", "10", "-5", "1e300", "nan", "inf", "x", "1e999"},
                    {"0", "10", "-5", "nan", "inf", "-"},
                    {"0", "1", "-1", "2.5", "0.001", "nan", "inf", "1e300"},
                    {"0", "7", "200", "-200", "3000000000", "-2147483649", "+", "1.5"},
                    delays()});
  }

  std::string dragon_answers() {
    return answers({{"-2147483648", "-6", "-5", "0", "1", "3", "26", "2147483647", "99999999999", "-"},
                    {"0", "0.75", "-0.75", "1e-9", "1e300", "nan", "inf", "-inf", "x"},
                    delays()});
  }

 private:
  static std::vector<std::string> delays() {
    return {"0", "1", "2", "-400", "-2147483", "2147484", "99999999999", "abc"};
  }

  std::string answers(const std::vector<std::vector<std::string>>& pools) {
    std::string text;
    for (const auto& pool : pools) {
      if (chance(25)) {
        return text;  // end of input in the middle of the dialogue
      }
      text += pick(pool) + gap();
    }
    if (chance(10)) {
      return text;
    }
    text += pick({"Y", "Y", "Y", "Yes", "y", "n", "N", "x", "Y" + std::string(100000, 'Y'), std::string("\0Y", 2)});
    return text + gap() + pick({"", "Y", "trailing words never read"});
  }

  std::string gap() { return pick({" ", "\n", "\r\n", "\t", "\n\n  \n", " \r\n "}); }
  bool chance(int one_in) { return std::uniform_int_distribution<int>(1, one_in)(random_) == 1; }
  std::string pick(const std::vector<std::string>& pool) {
    return pool[std::uniform_int_distribution<std::size_t>(0, pool.size() - 1)(random_)];
  }

  std::mt19937 random_;
};

// The rounds are the same in every run, so a failure can be replayed;
// STEPTABLE_FUZZ_SEED gives other rounds.
std::uint32_t fuzz_seed() {
  if (const char* given = std::getenv("STEPTABLE_FUZZ_SEED")) {
    return static_cast<std::uint32_t>(std::strtoul(given, nullptr, 10));
  }
  return 20261216;
}

// The lines of a log that end with a line end; a cut last one is left out.
std::vector<std::string> whole_lines(const std::string& log) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end = log.find('\n'); end != std::string::npos; end = log.find('\n', start)) {
    lines.push_back(log.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

}  // namespace

using Robustness = WholeProcess;

TEST_F(Robustness, HostileAnswersAndCalibrationsEndInADefinedWay) {
  const std::uint32_t seed = fuzz_seed();
  SCOPED_TRACE("replay with STEPTABLE_FUZZ_SEED=" + std::to_string(seed));
  std::printf("random input seed: %u\n", seed);
  hostile_input input(seed);
  for (int round = 0; round < 120; ++round) {
    const bool spiral = round % 2 == 0;
    const std::string config = input.config();
    const std::string answers = spiral ? input.spiral_answers() : input.dragon_answers();
    write_config(config);
    const program_run r = run(spiral ? spiralplot_program() : dragonplot_program(), answers);
    std::string bad_line;
    const bool ok = r.result.exit_code == 0 && r.result.err.empty() && well_formed_log(r.log, bad_line) &&
                    (r.port == "00000000" || r.port == "00100100");
    EXPECT_TRUE(ok) << "round " << round << (spiral ? " spiralplot" : " dragonplot") << "\nconfig: "
                    << testing::PrintToString(config) << "\nanswers: " << testing::PrintToString(answers.substr(0, 200))
                    << "\nexit " << r.result.exit_code << " signal " << r.result.signal << ", port "
                    << r.port << ", bad log line '" << bad_line << "'\nstderr: " << r.result.err
                    << "\nstdout tail: " << r.result.out.substr(r.result.out.size() > 300 ? r.result.out.size() - 300 : 0);
    if (!ok) {
      break;
    }
  }
}

TEST_F(Robustness, APlotterKilledMidRunLeavesWholeFilesAndPortresetSwitchesOff) {
  write_config("200 1.0 0\n200 1.0 1\n");
  const process_runner::environment board = {{"BOARDSIM_DIR", board_folder},
                                             {"BOARDSIM_LOG", folder + "/board.log"}};
  // The run lasts seconds and prints a line every 128 segments up to 8064:
  // each attempt kills it after another of them, while it steps and logs.
  for (const char* progress : {"     128\n", "    1024\n", "    2048\n", "    3072\n", "    4096\n"}) {
    SCOPED_TRACE(testing::Message() << "killed after the progress line " << progress);
    process_runner::child plotter =
        process_runner::start(dragonplot_program(), {}, board, {}, work_folder);
    plotter.send("8 0.75 1 Y\n");
    ASSERT_TRUE(plotter.read_until(progress)) << plotter.printed();
    plotter.signal(SIGKILL);
    const process_runner::result killed = plotter.finish();
    EXPECT_EQ(killed.signal, SIGKILL);
    EXPECT_EQ(killed.bound_reached, "");

    const std::string port = file_text(board_folder + "/board0-port10");
    EXPECT_TRUE(well_formed_port(port)) << port;
    // A kill in the middle of an append may cut its last record; the next
    // program that appends removes the cut one. Every whole line stands.
    const std::string killed_log = file_text(folder + "/board.log");
    std::string bad_line;
    EXPECT_TRUE(well_formed_log(whole_lines(killed_log), bad_line)) << bad_line;

    const program_run reset = run(portreset_program(), "");
    const std::string log = file_text(folder + "/board.log");
    EXPECT_TRUE(log.empty() || log.back() == '\n') << "torn last line";
    EXPECT_TRUE(well_formed_log(whole_lines(log), bad_line)) << bad_line;
    EXPECT_EQ(reset.port, "00000000");
  }
}

TEST_F(Robustness, TwoPlottersAtOnceLeaveAWellFormedPort) {
  write_config("200 1.0 0\n200 1.0 1\n");
  const process_runner::environment board = {{"BOARDSIM_DIR", board_folder},
                                             {"BOARDSIM_LOG", folder + "/board.log"}};
  process_runner::child first = process_runner::start(dragonplot_program(), {}, board, "6 0.75 0 Y\n", work_folder);
  process_runner::child second = process_runner::start(spiralplot_program(), {}, board, "20 20 3 50 0 Y\n", work_folder);
  const process_runner::result a = first.finish();
  const process_runner::result b = second.finish();
  expect_within_bounds(a, folder + "/board.log");
  expect_within_bounds(b, folder + "/board.log");
  EXPECT_EQ(a.exit_code, 0);
  EXPECT_EQ(b.exit_code, 0);
  EXPECT_EQ(a.err + b.err, "");
  // Each ended with its power-down, so the last writes of either left the
  // port low; what matters is that no write was lost or torn.
  EXPECT_EQ(file_text(board_folder + "/board0-port10"), "00000000");
  const std::string log = file_text(folder + "/board.log");
  EXPECT_TRUE(log.empty() || log.back() == '\n') << "torn last line";
  std::string bad_line;
  EXPECT_TRUE(well_formed_log(whole_lines(log), bad_line)) << bad_line;
}

TEST_F(Robustness, AStateFolderThatCannotBeUsedIsReportedByTheLibraryAndTheRunGoesOn) {
  write_config("200 1.0 0\n200 1.0 1\n");
  std::ofstream(folder + "/not-a-folder") << "a file";
  const program_run r = run(dragonplot_program(), "0 0.75 0 Y\n", {{"BOARDSIM_DIR", folder + "/not-a-folder/board"}});
  EXPECT_EQ(r.result.exit_code, 0);
  EXPECT_TRUE(r.result.out.ends_with("     0.00000\n"));
  // The library's own report of the fault, once; nothing from the program.
  EXPECT_NE(r.result.err.find("cbw32: cbDConfigPort"), std::string::npos) << r.result.err;
  EXPECT_EQ(std::count(r.result.err.begin(), r.result.err.end(), '\n'), 1) << r.result.err;
}

TEST_F(Robustness, AReadOnlyCalibrationFileIsReadAsAnyOther) {
  write_config("200 1.0 0\n200 1.0 1\n");
  std::filesystem::permissions(work_folder + "/stepcfg2.txt", std::filesystem::perms::owner_read);
  const program_run r = run(dragonplot_program(), "-5 0.75 0 Y\n");
  EXPECT_EQ(r.result.exit_code, 0);
  EXPECT_NE(r.result.out.find("stepsx mmx dirx:        200     1.000   0\n"), std::string::npos);
  EXPECT_EQ(r.port, "00000000");
}
