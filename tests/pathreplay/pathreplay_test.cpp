// pathreplay as a whole process, on logs and dumps of real runs on the
// simulated board, on bad input, and its picture through a real renderer.
#include <png.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>

#include "whole_process.h"

namespace {

// 200 steps per millimetre; X_DIR low moves +X, Y_DIR high moves +Y.
const std::string config = "200 1.0 0\n200 1.0 1\n";

// Runs the pathreplay program on files and checks its exit status and both output streams. The
// helpers share the fixture's two places: logs and dumps of plotter runs are in folder, and what a
// test writes itself is in work_folder, where the program also runs.
class Pathreplay : public WholeProcess {
 protected:
  // The work folder is the current directory, so names such as a.log and the default stepcfg2.txt
  // are found there and appear in messages without a path.
  process_runner::result replay(const std::vector<std::string>& args) const {
    return process_runner::run(PATHREPLAY_PROGRAM, args, {}, {}, work_folder);
  }
  std::string log_path() const { return folder + "/board.log"; }
  std::string dump_path() const { return folder + "/board.vcd"; }
  process_runner::environment traced() const { return {{"BOARDSIM_VCD", dump_path()}}; }
  void write(const std::string& name, const std::string& text) const {
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // a replay starts. Binary mode keeps the bytes exactly as given.
    std::ofstream(work_folder + "/" + name, std::ios::binary) << text;
  }
  static std::string read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
};

// The summary without its first line, which names the input.
std::string after_first_line(const std::string& text) {
  // Without a newline, find gives npos, npos + 1 wraps to 0, and the whole text comes back.
  return text.substr(std::min(text.size(), text.find('\n') + 1));
}

TEST_F(Pathreplay, DragonOfOrderZeroEndsFourMovesRightAndFiveDown) {
  // 15 moves of 1.5 mm, each 300 steps stepped with 298 pulses:
  // +Y, 3 +X, 2 -Y, 2 +X, -Y, 2 -X, 3 -Y, +X.
  write_config(config);
  const program_run run_ = run(dragonplot_program(), "0 0.75 1 Y", traced());
  ASSERT_EQ(run_.result.exit_code, 0);

  const auto from_log = replay({log_path()});
  EXPECT_EQ(from_log.exit_code, 0);
  EXPECT_EQ(from_log.err, "");
  // Net moves: 6 towards +X and 2 towards -X give 4 * 298 = 1192 steps, at 200 steps per
  // millimetre 5.96 mm; on Y, 1 - 6 = -5 moves give -1490 steps. X reaches 5 moves before it turns
  // back, hence 1490 as its extent. The log size less 3 is the count of writes, because three
  // set-up calls come before them. Neighbouring moves in one direction join, leaving 8 stretches.
  EXPECT_EQ(from_log.out,
            "Board call log " + log_path() + ": " + std::to_string(run_.log.size()) +
                " lines, " + std::to_string(run_.log.size() - 3) +
                " writes to the port\n"
                "X pulses: 1788 towards +, 596 towards -, 0 while X was switched off "
                "(they moved nothing)\n"
                "Y pulses: 298 towards +, 1788 towards -, 0 while Y was switched off "
                "(they moved nothing)\n"
                "End position: X 1192 steps (5.9600 mm), Y -1490 steps (-7.4500 mm)\n"
                "Extent: X 0 steps (0.0000 mm) to 1490 steps (7.4500 mm)\n"
                "        Y -1490 steps (-7.4500 mm) to 298 steps (1.4900 mm)\n"
                "Stretches of the path (runs of steps in one direction): 8\n");

  // The dump of the same run tells the same story.
  const auto from_dump = replay({dump_path()});
  EXPECT_EQ(from_dump.exit_code, 0);
  EXPECT_EQ(from_dump.err, "");
  // The first lines differ in the file's name, kind and line count; from there on, the text must
  // be identical.
  EXPECT_EQ(after_first_line(from_dump.out), after_first_line(from_log.out));
  const std::string dump = read(dump_path());
  EXPECT_TRUE(from_dump.out.starts_with(
      "Value change dump " + dump_path() + ": " +
      std::to_string(std::count(dump.begin(), dump.end(), '\n')) + " lines, "))
      << from_dump.out;
}

TEST_F(Pathreplay, AMoveOfTenStepsIsEightPulses) {
  // The test plotter steps to (10, 0), to (10, -5) and back to (0, 0): 8 X
  // pulses, 3 Y pulses, then 8 and 4 interleaved as XXY XXY XXY XXY.
  write_config(config);
  ASSERT_EQ(run(test_plotter_program(), "0\nY\n").result.exit_code, 0);
  write("calibration.txt", config);

  const auto r = replay({"--config", "calibration.txt", log_path()});
  EXPECT_EQ(r.exit_code, 0);
  // The pulses do not add up to the commanded path: 3 steps down and 4 up leave Y at 1, although
  // the plotter returned to (0, 0). The 10 stretches are one X run, one Y run, and two for each of
  // the four XXY groups.
  EXPECT_EQ(after_first_line(r.out),
            "X pulses: 8 towards +, 8 towards -, 0 while X was switched off (they moved nothing)\n"
            "Y pulses: 4 towards +, 3 towards -, 0 while Y was switched off (they moved nothing)\n"
            "End position: X 0 steps (0.0000 mm), Y 1 steps (0.0050 mm)\n"
            "Extent: X 0 steps (0.0000 mm) to 8 steps (0.0400 mm)\n"
            "        Y -3 steps (-0.0150 mm) to 1 steps (0.0050 mm)\n"
            "Stretches of the path (runs of steps in one direction): 10\n");
}

TEST_F(Pathreplay, PulsesWhileAnAxisIsOffCountButMoveNothing) {
  write_config(config);
  // X_DIR is never written, and low is its level at the start, so the first pulse moves towards +
  // with dirx = 0.
  write("off.log",
        "cbDConfigPort 0 10 1\n"
        "cbDBitOut 0 10 2 1\ncbDBitOut 0 10 0 1\ncbDBitOut 0 10 0 0\n"  // X on: a step
        "cbDBitOut 0 10 2 0\ncbDBitOut 0 10 0 1\ncbDBitOut 0 10 0 0\n"  // X off
        "cbDBitOut 0 10 0 1\ncbDBitOut 0 10 0 0\n"
        "cbDBitOut 0 10 3 1\ncbDBitOut 0 10 3 0\n");  // Y never on
  const auto r = replay({"off.log"});
  EXPECT_EQ(r.exit_code, 0);
  const std::string expected =
      "X pulses: 1 towards +, 0 towards -, 2 while X was switched off (they moved nothing)\n"
      "Y pulses: 0 towards +, 0 towards -, 1 while Y was switched off (they moved nothing)\n"
      "End position: X 1 steps (0.0050 mm), Y 0 steps (0.0000 mm)\n";
  EXPECT_EQ(after_first_line(r.out).substr(0, expected.size()), expected);
}

TEST_F(Pathreplay, BadInputIsNamedWithItsFileAndLine) {
  const std::string good_log = "cbDConfigPort 0 10 1\ncbDBitOut 0 10 2 1\n";
  const std::string good_dump_head =
      "$var wire 1 ! X_STEP $end $var wire 1 \" X_DIR $end $var wire 1 # X_ON $end\n"
      "$var wire 1 $ Y_STEP $end $var wire 1 % Y_DIR $end $var wire 1 & Y_ON $end\n"
      "$enddefinitions $end\n";
  struct row {
    const char* what;
    std::string calibration;  // empty: none
    std::string input_name;
    std::string input;
    std::vector<std::string> args;
    int status;
    std::string message;
  };
  const std::vector<row> rows = {
      {"a log line that is not a call", config, "a.log", good_log + "cbDBitOut 0 10 2\n", {"a.log"},
       1, "pathreplay: a.log:3: not a call of the board library: \"cbDBitOut 0 10 2\"\n"},
      {"an empty log", config, "a.log", "", {"a.log"}, 1,
       "pathreplay: a.log: the file is empty: not a log or a dump\n"},
      {"a log of blank lines", config, "a.log", "\n\n", {"a.log"}, 1,
       "pathreplay: a.log:1: not a call of the board library: \"\"\n"},
      {"a log that is not there", config, "a.log", good_log, {"b.log"}, 1,
       "pathreplay: cannot open b.log: No such file or directory\n"},
      {"a dump cut short", config, "a.vcd", good_dump_head.substr(0, 120), {"a.vcd"}, 1,
       "pathreplay: a.vcd:2: the dump ends before $enddefinitions\n"},
      {"a dump with an unknown identifier", config, "a.vcd", good_dump_head + "#0\n1!\n1*\n",
       {"a.vcd"}, 1, "pathreplay: a.vcd:6: value change of an undeclared identifier \"*\"\n"},
      {"no calibration", "", "a.log", good_log, {"a.log"}, 1,
       "pathreplay: cannot open the calibration stepcfg2.txt: No such file or directory\n"},
      {"a calibration field missing", "200 1.0 0\n200\n", "a.log", good_log, {"a.log"}, 1,
       "pathreplay: stepcfg2.txt:3: mmy is missing or not a number\n"},
      {"a calibration field not a number", "200 1.0 0\n200 x 1\n", "a.log", good_log, {"a.log"},
       1, "pathreplay: stepcfg2.txt:2: mmy is missing or not a number\n"},
      {"a calibration field out of range", "200 1.0 0\n99999999999 1.0 1\n", "a.log", good_log,
       {"a.log"}, 1, "pathreplay: stepcfg2.txt:2: stepsy is out of range\n"},
      {"a direction level other than 0 or 1", "200 1.0 2\n200 1.0 1\n", "a.log", good_log,
       {"a.log"}, 1, "pathreplay: stepcfg2.txt: dirx is 2, not 0 or 1\n"},
      {"no millimetres per step", "0 1.0 0\n200 1.0 1\n", "a.log", good_log, {"a.log"}, 1,
       "pathreplay: stepcfg2.txt: stepsx and mmx give no finite, non-zero millimetres per "
       "step\n"},
      {"an unknown option", config, "a.log", good_log, {"--size", "a.log"}, 2,
       "pathreplay: The following argument was not expected: --size\nUsage: pathreplay "},
      {"two inputs", config, "a.log", good_log, {"a.log", "a.log"}, 2,
       "pathreplay: one log or dump at a time\nUsage: pathreplay "},
      {"no input", config, "a.log", good_log, {}, 2, "pathreplay: no log or dump named\n"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    // The file of the row before must go, or the row without a calibration would find it.
    std::filesystem::remove(work_folder + "/stepcfg2.txt");
    if (!r.calibration.empty()) {
      write_config(r.calibration);
    }
    write(r.input_name, r.input);
    const auto result = replay(r.args);
    EXPECT_EQ(result.exit_code, r.status);
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err.substr(0, r.message.size()), r.message);
    // Command-line errors can go on with the usage text, so for status 2 only the start is
    // compared; for status 1 nothing may follow the message.
    if (r.status == 1) {
      EXPECT_EQ(result.err, r.message);
    }
  }
}

// Hostile input, each case run by a shell under a limit of 300 MB of
// address space: every one ends with status 0, 1 or 2 and says what it
// found, and no input is overwritten. Endless inputs come from pipes: a
// replay that held them would never end. AddressSanitizer reserves far
// more address space than the limit, so its build runs without it.
TEST_F(Pathreplay, HostileInputEndsInOrder) {
#if defined(__SANITIZE_ADDRESS__)
  const std::string limit;
#else
  // ulimit counts in units of 1024 bytes and applies to the shell and to the programs it starts,
  // so the replay runs under it.
  const std::string limit = "ulimit -v 300000; ";
#endif
  const std::string head = "cbDConfigPort 0 10 1\ncbDBitOut 0 10 2 1\n";
  const std::string x_pulse = "cbDBitOut 0 10 0 1\ncbDBitOut 0 10 0 0\n";
  const std::string moves = head + x_pulse + x_pulse;  // 2 steps, X_DIR low
  // Turns the endless zero bytes of /dev/zero into an endless line of a's without a newline.
  const std::string endless_a = "tr '\\0' a < /dev/zero";
  const std::string dump_head =
      "$var wire 1 ! X_STEP $end\n$var wire 1 \" X_DIR $end\n$var wire 1 # X_ON $end\n"
      "$var wire 1 $ Y_STEP $end\n$var wire 1 % Y_DIR $end\n$var wire 1 & Y_ON $end\n"
      "$enddefinitions $end\n#0\n$dumpvars\n0!\n0\"\n1#\n0$\n0%\n1&\n$end\n";  // 16 lines
  // Messages quote the first 60 characters of an overlong line or word and end in three dots; zero
  // bytes from /dev/zero are shown as question marks.
  const std::string sixty_a = std::string(60, 'a') + "...";
  struct row {
    const char* what;
    std::string calibration;
    std::string input;      // in.log (or in.vcd when it starts with '$')
    std::string command;    // the shell's, with $P the program
    int status;
    std::string err;        // "...": only its start is checked
    std::string out_holds;  // a line of the summary
  };
  // The rows with large millimetres make 2 steps with dirx = 1, which turns X_DIR low into -X. At
  // 1e300 mm per step the extent of 2e300 is finite and can be printed but not drawn; at 1.7e308
  // it would be 3.4e308, beyond the largest double of about 1.8e308. A distance of -0.00002 mm
  // must be printed as 0.0000 without a minus sign. In the trace that stops, X counts 2 pulses
  // though the second never falls: the rising edge counts. An identifier shared by two lines moves
  // both.
  const std::vector<row> rows = {
      {"a line without end", config, "", "\"$P\" /dev/zero", 1,
       "pathreplay: /dev/zero:1: not a call of the board library: a line of more than 4096 "
       "characters, \"" + std::string(60, '?') + "...\"\n", ""},
      {"a line without end, from a pipe", config, "", endless_a + " | \"$P\" /dev/stdin", 1,
       "pathreplay: /dev/stdin:1: not a call of the board library: a line of more than 4096 "
       "characters, \"" + sixty_a + "\"\n", ""},
      {"a line without end after a call", config, "",
       "{ printf 'cbDConfigPort 0 10 1\\n'; " + endless_a + "; } | \"$P\" /dev/stdin", 1,
       "pathreplay: /dev/stdin:2: not a call of the board library: a line of more than 4096 "
       "characters, \"" + sixty_a + "\"\n", ""},
      {"a word without end in a trace's comment", config, "",
       "{ printf '$comment '; " + endless_a + "; } | \"$P\" /dev/stdin", 1,
       "pathreplay: /dev/stdin:1: a word of more than 4096 characters: \"" + sixty_a + "\"\n",
       ""},
      {"a calibration field without end", "200 1.0 0\n200 " + std::string(5000, '1') + " 1\n",
       moves, "\"$P\" in.log", 1,
       "pathreplay: stepcfg2.txt:2: a word of more than 4096 characters where the six fields "
       "stand\n", ""},
      {"millimetres too large to draw", "1 1e300 1\n1 1e300 1\n", moves,
       "\"$P\" --svg path.svg in.log", 1,
       "pathreplay: stepcfg2.txt: mmx is too large to draw: the path's extent along X, from -2 "
       "to 0 steps, is beyond the picture's coordinates\n", ""},
      {"millimetres too large yet finite, without a picture", "1 1e300 1\n1 1e300 1\n", moves,
       "\"$P\" in.log", 0, "",
       "Extent: X -2 steps (-2.0000e+300 mm) to 0 steps (0.0000 mm)\n"},
      {"millimetres that round to zero below it", "1 1e-5 1\n1 1 1\n", moves, "\"$P\" in.log",
       0, "", "End position: X -2 steps (0.0000 mm), Y 0 steps (0.0000 mm)\n"},
      {"a summary that cannot be written", config, moves, "\"$P\" in.log > /dev/full", 1,
       "pathreplay: cannot write the summary to standard output: No space left on device\n", ""},
      {"a picture into a FIFO that no process reads", config, moves,
       "mkfifo fifo.svg && timeout 5 \"$P\" --svg fifo.svg in.log", 1,
       "pathreplay: cannot write the picture fifo.svg: a FIFO that no process reads\n", ""},
      {"a picture into a terminal that the process does not have", config, moves,
       "setsid \"$P\" --svg /dev/tty in.log", 1,
       "pathreplay: cannot write the picture /dev/tty: No such device or address\n", ""},
      {"millimetres beyond any double", "1 1.7e308 1\n1 1 1\n", moves, "\"$P\" in.log", 1,
       "pathreplay: stepcfg2.txt: mmx is too large: the path's extent along X, from -2 to 0 "
       "steps, is no finite number of millimetres\n", ""},
      {"millimetres beyond any double, with a picture", "1 1.7e308 1\n1 1 1\n", moves,
       "\"$P\" --svg path.svg in.log", 1,
       "pathreplay: stepcfg2.txt: mmx is too large: the path's extent along X, from -2 to 0 "
       "steps, is no finite number of millimetres\n", ""},
      {"a picture over the log", config, moves, "\"$P\" --svg in.log in.log", 2,
       "pathreplay: --svg in.log names the input in.log: the picture would overwrite it\n", ""},
      {"a picture over the log, by another name", config, moves,
       "\"$P\" --svg ../work/in.log in.log", 2,
       "pathreplay: --svg ../work/in.log names the input in.log: the picture would overwrite "
       "it\n", ""},
      {"a picture over the log, by a hard link", config, moves,
       "ln in.log hard.log && \"$P\" --svg hard.log in.log", 2,
       "pathreplay: --svg hard.log names the input in.log: the picture would overwrite it\n", ""},
      {"a picture over the log, by a symbolic link", config, moves,
       "ln -s in.log soft.log && \"$P\" --svg in.log soft.log", 2,
       "pathreplay: --svg in.log names the input soft.log: the picture would overwrite it\n",
       ""},
      {"a picture over the calibration", config, moves, "\"$P\" --svg stepcfg2.txt in.log", 2,
       "pathreplay: --svg stepcfg2.txt names the calibration stepcfg2.txt: the picture would "
       "overwrite it\n", ""},
      {"a picture over another calibration", config, moves,
       "cp stepcfg2.txt c.txt && \"$P\" --config c.txt --svg ./c.txt in.log", 2,
       "pathreplay: --svg ./c.txt names the calibration c.txt: the picture would overwrite it\n",
       ""},
      {"a picture into standard output", config, moves, "\"$P\" --svg /dev/stdout in.log > out.txt",
       2, "pathreplay: --svg /dev/stdout names the summary's standard output: the picture and the "
          "summary would be mixed in one file\n", ""},
      {"a picture into the file standard output goes to", config, moves,
       "\"$P\" --svg out.txt in.log > out.txt", 2,
       "pathreplay: --svg out.txt names the summary's standard output: the picture and the "
       "summary would be mixed in one file\n", ""},
      {"a picture into standard output, a pipe", config, moves, "\"$P\" --svg /dev/stdout in.log",
       2, "pathreplay: --svg /dev/stdout names the summary's standard output: the picture and the "
          "summary would be mixed in one file\n", ""},
      {"a picture into the null device beside the summary", config, moves,
       "\"$P\" --svg /dev/null in.log > /dev/null", 0, "", ""},
      {"a run without a board: every call refused", config,
       "cbDeclareRevision 6.1 refused 2\ncbErrHandling 3 0 refused 2\n"
       "cbDConfigPort 0 10 1 refused 2\ncbDBitOut 0 10 2 1 refused 2\n"
       "cbDBitOut 0 10 0 1 refused 2\ncbDBitOut 0 10 0 0 refused 2\n",
       "\"$P\" in.log", 0, "", "Calls refused by the board: 6 (they moved nothing)\n"
       "X pulses: 0 towards +, 0 towards -, 0 while X was switched off (they moved nothing)\n"},
      {"a log cut in the middle of a call", config, moves + "cbDBitOut 0 10 0 1 ref",
       "\"$P\" in.log", 0, "",
       "Board call log in.log: 6 lines, 5 writes to the port\n"
       "Ends early at in.log:7: the line stops without a newline, in the middle of a call; "
       "replayed up to the line before\n"},
      {"a trace that stops", config, dump_head + "#10\n1!\n#20\n0!\n#30\n1!\n",
       "\"$P\" in.vcd", 0, "",
       "Ends early at in.vcd:22: no time stamp follows the last changes, as when the program "
       "writing the dump is stopped before its end; replayed as far as it goes\n"
       "X pulses: 2 towards +"},
      {"a trace whose lines share identifiers", config,
       "$var wire 1 s X_STEP $end\n$var wire 1 s Y_STEP $end\n$var wire 1 d X_DIR $end\n"
       "$var wire 1 e Y_DIR $end\n$var wire 1 o X_ON $end\n$var wire 1 o Y_ON $end\n"
       "$enddefinitions $end\n#0\n$dumpvars\n0s\n0d\n1e\n1o\n$end\n#1\n1s\n#2\n0s\n#3\n",
       "\"$P\" in.vcd", 0, "", "End position: X 1 steps (0.0050 mm), Y 1 steps (0.0050 mm)\n"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    // Each row starts with an empty folder: an old link would make ln fail, and an old path.svg
    // would spoil the check that a refused picture is not begun.
    std::filesystem::remove_all(work_folder);
    std::filesystem::create_directories(work_folder);
    write_config(r.calibration);
    // The dumps here start with "$var" and the logs do not start with a dollar sign, so the first
    // character tells them apart.
    const std::string input_name = r.input.starts_with("$") ? "in.vcd" : "in.log";
    if (!r.input.empty()) {
      write(input_name, r.input);
    }
    // The program's path travels in the environment variable P, and the commands put it in double
    // quotes, so the shell does not split it at spaces.
    const auto result = process_runner::run("/bin/sh", {"-c", limit + r.command},
                                            {{"P", PATHREPLAY_PROGRAM}}, {}, work_folder);
    EXPECT_EQ(result.exit_code, r.status) << result.err;
    EXPECT_EQ(result.err, r.err);
    if (r.status != 0) {
      EXPECT_EQ(result.out, "");
    }
    // An empty out_holds is found at position 0 in any text, so rows without an expected line pass
    // here.
    EXPECT_NE(result.out.find(r.out_holds), std::string::npos) << result.out;
    // The inputs stay as they were; a refused picture is not begun.
    EXPECT_EQ(read(work_folder + "/stepcfg2.txt"), r.calibration);
    // Rows that read from a device or a pipe have no input file.
    if (!r.input.empty()) {
      EXPECT_EQ(read(work_folder + "/" + input_name), r.input);
    }
    if (r.status != 0) {
      EXPECT_FALSE(std::filesystem::exists(work_folder + "/path.svg"));
    }
  }
}

// With a picture, the stretches of the path are kept: an endless zigzag
// fills any memory, and the replay says so.
TEST_F(Pathreplay, APathBeyondTheMemoryEndsInOrder) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit";
#endif
  write_config(config);
  // Each round of yes sets X_DIR low, pulses, sets it high and pulses again. The direction turns
  // at each pulse, so no step can join the stretch before it and the kept list grows until the
  // limit of address space is met. The shell's $(...) strips the last newline and yes puts one
  // back, which keeps the lines whole.
  const auto result = process_runner::run(
      "/bin/sh",
      {"-c",
       "ulimit -v 300000; { printf 'cbDConfigPort 0 10 1\\ncbDBitOut 0 10 2 1\\n'; "
       "yes \"$(printf 'cbDBitOut 0 10 1 0\\ncbDBitOut 0 10 0 1\\ncbDBitOut 0 10 0 0\\n"
       "cbDBitOut 0 10 1 1\\ncbDBitOut 0 10 0 1\\ncbDBitOut 0 10 0 0')\"; } | "
       "\"$P\" --svg path.svg /dev/stdin"},
      {{"P", PATHREPLAY_PROGRAM}}, {}, work_folder);
  EXPECT_EQ(result.exit_code, 1);
  // The count of stretches depends on how memory is used, so only the text on both sides of it is
  // compared.
  EXPECT_TRUE(result.err.starts_with("pathreplay: out of memory after ")) << result.err;
  EXPECT_TRUE(result.err.ends_with(
      " stretches of the path, which the picture keeps; without --svg the replay keeps none\n"))
      << result.err;
  EXPECT_EQ(result.out, "");
  EXPECT_FALSE(std::filesystem::exists(work_folder + "/path.svg"));
}

// A PNG file's pixels, RGBA.
struct picture {
  unsigned width = 0;
  unsigned height = 0;
  // Four bytes for each pixel, row after row from the top: pixel (x, y) starts at (y * width + x)
  // * 4.
  std::vector<unsigned char> rgba;
};

picture read_png(const std::string& path) {
  // The simplified libpng interface needs a zeroed structure with its version set. The first call
  // reads the header and gives width and height; the format must be chosen before PNG_IMAGE_SIZE,
  // which computes the buffer size from it.
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  picture result;
  if (png_image_begin_read_from_file(&image, path.c_str()) == 0) {
    ADD_FAILURE() << "cannot read " << path << ": " << image.message;
    return result;
  }
  image.format = PNG_FORMAT_RGBA;
  result.width = image.width;
  result.height = image.height;
  result.rgba.resize(PNG_IMAGE_SIZE(image));
  // Row stride 0 means rows packed without padding, as pixels_near expects; a background colour is
  // not needed, since the alpha channel is kept.
  if (png_image_finish_read(&image, nullptr, result.rgba.data(), 0, nullptr) == 0) {
    ADD_FAILURE() << "cannot decode " << path << ": " << image.message;
    result.rgba.clear();
  }
  return result;
}

// A rectangle of pixels, right and bottom excluded.
struct pixel_box {
  unsigned left = 0;
  unsigned top = 0;
  // ~0U is the largest unsigned value; pixels_near cuts it to the picture's size, so a default box
  // covers the whole picture.
  unsigned right = ~0U;
  unsigned bottom = ~0U;
};

// Opaque pixels within a small distance of a colour, in the box.
int pixels_near(const picture& p, int red, int green, int blue, const pixel_box& box = {}) {
  int count = 0;
  for (unsigned y = box.top; y < std::min(box.bottom, p.height); ++y) {
    for (unsigned x = box.left; x < std::min(box.right, p.width); ++x) {
      const std::size_t i = (static_cast<std::size_t>(y) * p.width + x) * 4;
      // A difference below 40 in each channel accepts the slightly blended pixels at the edges of
      // shapes, and an alpha above 200 leaves out the more transparent ones.
      if (p.rgba[i + 3] > 200 && std::abs(p.rgba[i] - red) < 40 &&
          std::abs(p.rgba[i + 1] - green) < 40 && std::abs(p.rgba[i + 2] - blue) < 40) {
        ++count;
      }
    }
  }
  return count;
}

// The pixels of the picture's element whose SVG box (x, y, width, height in
// the document's coordinates) is given, through its viewBox.
pixel_box pixels_of(const std::string& svg, const picture& png, double x, double y, double width,
                    double height) {
  std::smatch view;
  if (!std::regex_search(svg, view, std::regex(R"re(viewBox="(\S+) (\S+) (\S+) (\S+)")re"))) {
    ADD_FAILURE() << "no viewBox";
    return {};
  }
  // The viewBox holds left, top, width and height in drawing units. For a picture 400 pixels wide
  // and a viewBox of -10 0 200 100, a unit is 2 pixels across, and x = 5 lands at (5 + 10) * 2 =
  // 30.
  const double per_x = png.width / std::stod(view[3].str());
  const double per_y = png.height / std::stod(view[4].str());
  const double left = (x - std::stod(view[1].str())) * per_x;
  const double top = (y - std::stod(view[2].str())) * per_y;
  // The box is rounded outwards so that partly covered pixels are kept. A left or top below 0
  // becomes 0 first, because converting a negative double to unsigned is undefined; edges beyond
  // the picture's right or bottom are cut in pixels_near.
  return {static_cast<unsigned>(std::max(0.0, std::floor(left))),
          static_cast<unsigned>(std::max(0.0, std::floor(top))),
          static_cast<unsigned>(std::ceil(left + width * per_x)),
          static_cast<unsigned>(std::ceil(top + height * per_y))};
}

// The log of a square of side `pulses` steps, X then Y, that returns to
// its start.
std::string square_log(int pulses) {
  // Both drivers are switched on here and stay on, since pulses on an axis that is off move
  // nothing.
  std::string log = "cbDConfigPort 0 10 1\ncbDBitOut 0 10 2 1\ncbDBitOut 0 10 5 1\n";
  // Sets the direction once, then writes high and low for each pulse. With equal pulses on
  // opposite sides the net move is 0, so start and end coincide.
  const auto side = [&](int step, int dir, int level) {
    log += "cbDBitOut 0 10 " + std::to_string(dir) + " " + std::to_string(level) + "\n";
    for (int i = 0; i < pulses; ++i) {
      log += "cbDBitOut 0 10 " + std::to_string(step) + " 1\ncbDBitOut 0 10 " +
             std::to_string(step) + " 0\n";
    }
  };
  side(0, 1, 0);  // +X
  side(3, 4, 1);  // +Y
  side(0, 1, 1);  // -X
  side(3, 4, 0);  // -Y
  return log;
}

TEST_F(Pathreplay, ThePictureRendersThePathAndItsEnds) {
  write_config(config);
  ASSERT_EQ(run(dragonplot_program(), "1 0.75 1 Y").result.exit_code, 0);
  write("square.log", square_log(400));
  // The second path ends where it started: both markers must show.
  for (const std::string& input : {log_path(), work_folder + "/square.log"}) {
    SCOPED_TRACE(input);
    const auto r = replay({"--svg", "path.svg", input});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_TRUE(r.out.ends_with("Picture of the path: path.svg\n")) << r.out;
    const std::string svg = read(work_folder + "/path.svg");

    // One h or v move per stretch the summary counts.
    std::smatch stretches;
    ASSERT_TRUE(std::regex_search(r.out, stretches, std::regex(R"re(one direction\): (\d+))re")));
    // The text d="M0 0 is 7 characters long, so the moves start at data + 7. The search for the
    // closing quote starts at data + 3, just after the opening one.
    const std::size_t data = svg.find("d=\"M0 0");
    ASSERT_NE(data, std::string::npos);
    const std::string moves = svg.substr(data + 7, svg.find('"', data + 3) - (data + 7));
    EXPECT_EQ(std::count_if(moves.begin(), moves.end(), [](char c) { return c == 'h' || c == 'v'; }),
              std::stol(stretches[1].str()));

    const auto rendered = process_runner::run(
        RSVG_CONVERT_PROGRAM, {"-o", work_folder + "/path.png", work_folder + "/path.svg"});
    ASSERT_EQ(rendered.exit_code, 0) << rendered.err;
    EXPECT_EQ(rendered.err, "");
    const picture png = read_png(work_folder + "/path.png");
    std::smatch size;
    ASSERT_TRUE(std::regex_search(svg, size, std::regex(R"re(width="(\d+)" height="(\d+)")re")));
    EXPECT_EQ(png.width, std::stoul(size[1].str()));
    EXPECT_EQ(png.height, std::stoul(size[2].str()));
    EXPECT_GT(pixels_near(png, 0x1f, 0x4e, 0x9c), 1000);  // the path's blue line
    // Each marker shows within its own place, whatever lies over it.
    std::smatch start;
    ASSERT_TRUE(std::regex_search(
        svg, start, std::regex(R"re(<circle cx="(\S+)" cy="(\S+)" r="(\S+)"[^>]*><title>start)re")));
    const double r_start = std::stod(start[3].str());
    const pixel_box start_box = pixels_of(svg, png, std::stod(start[1].str()) - r_start,
                                          std::stod(start[2].str()) - r_start, 2 * r_start,
                                          2 * r_start);
    std::smatch end;
    ASSERT_TRUE(std::regex_search(
        svg, end,
        std::regex(R"re(<rect x="(\S+)" y="(\S+)" width="(\S+)" height="(\S+)"[^>]*><title>end)re")));
    const pixel_box end_box =
        pixels_of(svg, png, std::stod(end[1].str()), std::stod(end[2].str()),
                  std::stod(end[3].str()), std::stod(end[4].str()));
    // A few pixels are enough: in the square the two markers share one place, and the path's line
    // runs through it.
    EXPECT_GT(pixels_near(png, 0x1a, 0x98, 0x50, start_box), 10);  // the green start
    EXPECT_GT(pixels_near(png, 0xd7, 0x30, 0x27, end_box), 10);    // the red end
    EXPECT_GT(pixels_near(png, 0xff, 0xff, 0xff), static_cast<int>(png.width * png.height / 2));
  }
}

// Travel 2 mm +X, then with line 7 at `line_7` (or never written, when
// empty) draw 2 mm +Y and 1 mm -X, then with line 7 low travel 2 mm -Y.
std::string lift_log(const std::string& line_7) {
  std::string log = "cbDConfigPort 0 10 1\ncbDBitOut 0 10 2 1\ncbDBitOut 0 10 5 1\n";
  // Each move writes both direction levels before its pulses, so it does not depend on the move
  // before it. At 200 steps per millimetre, 400 pulses are 2 mm and 200 are 1 mm.
  const auto move = [&](int x_dir, int y_dir, int step, int pulses) {
    log += "cbDBitOut 0 10 1 " + std::to_string(x_dir) + "\ncbDBitOut 0 10 4 " +
           std::to_string(y_dir) + "\n";
    for (int i = 0; i < pulses; ++i) {
      log += "cbDBitOut 0 10 " + std::to_string(step) + " 1\ncbDBitOut 0 10 " +
             std::to_string(step) + " 0\n";
    }
  };
  const auto tool = [&](const std::string& level) {
    if (!line_7.empty()) {
      log += "cbDBitOut 0 10 7 " + level + "\n";
    }
  };
  move(0, 1, 0, 400);
  tool(line_7);
  move(0, 1, 3, 400);
  move(1, 1, 0, 200);
  tool("0");
  move(1, 0, 3, 400);
  // The drivers go off at the end, which makes this a complete run rather than one that ends
  // early.
  log += "cbDBitOut 0 10 2 0\ncbDBitOut 0 10 5 0\n";
  return log;
}

TEST_F(Pathreplay, MovesWithLineSevenLowAreTravelDrawnApart) {
  write_config(config);
  struct result {
    std::string summary;
    std::string svg;
  };
  const auto replayed = [&](const std::string& line_7) {
    write("lift.log", lift_log(line_7));
    const auto r = replay({"--svg", "path.svg", "lift.log"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    return result{after_first_line(r.out), read(work_folder + "/path.svg")};
  };

  const result lifted = replayed("1");
  // Travel is 2 mm along +X and 2 mm along -Y, together 4 mm; drawn are 2 mm along +Y and 1 mm
  // along -X, together 3 mm.
  EXPECT_NE(lifted.summary.find("Tool lift (line 7): drawn 3.0000 mm with the tool down, "
                                "travel 4.0000 mm with the tool up (straight moves)\n"),
            std::string::npos)
      << lifted.summary;
  // The travel dashed in its own colour, the strokes as a path without a
  // lift is drawn.
  EXPECT_TRUE(std::regex_search(
      lifted.svg, std::regex(R"re(stroke="#e66101"[^>]*stroke-dasharray="[^"]+" d="M0 0h2M1 -2v2")re")))
      << lifted.svg;
  // SVG's y axis points down, so +Y appears as v-2. The strokes start at (2, 0), where the first
  // travel ended; the second travel starts at (1, -2), where they end.
  EXPECT_TRUE(std::regex_search(lifted.svg, std::regex(R"re(stroke="#1f4e9c"[^>]* d="M2 0v-2h-1")re")))
      << lifted.svg;

  // Line 7 written low only is a table without a lift: the same summary
  // and picture as a log that never writes it.
  const result low = replayed("0");
  const result unwritten = replayed("");
  EXPECT_EQ(low.summary, unwritten.summary);
  EXPECT_EQ(low.svg, unwritten.svg);
  EXPECT_EQ(low.summary.find("Tool lift"), std::string::npos) << low.summary;
  // Without a lift the four moves form a single path, with no jump between them.
  EXPECT_NE(low.svg.find("d=\"M0 0h2v-2h-1v2\""), std::string::npos) << low.svg;
  EXPECT_EQ(low.svg.find("travel"), std::string::npos);

  // Rendered, the travel shows in its own colour beside the strokes' blue.
  write("lift.log", lift_log("1"));
  ASSERT_EQ(replay({"--svg", "path.svg", "lift.log"}).exit_code, 0);
  const auto rendered = process_runner::run(
      RSVG_CONVERT_PROGRAM, {"-o", work_folder + "/path.png", work_folder + "/path.svg"});
  ASSERT_EQ(rendered.exit_code, 0) << rendered.err;
  const picture png = read_png(work_folder + "/path.png");
  EXPECT_GT(pixels_near(png, 0x1f, 0x4e, 0x9c), 500);  // the strokes
  // The threshold is lower than for the strokes, since a dashed line leaves gaps.
  EXPECT_GT(pixels_near(png, 0xe6, 0x61, 0x01), 200);  // the travel
}

}  // namespace
