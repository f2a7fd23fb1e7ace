// Where each program puts its messages and which exit status it ends with,
// program by program: the plotters on standard output with status 0,
// gcodeplot, plotpreview, pathreplay and porttime as each one differs.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "whole_process.h"

namespace {

// Needed only so that the programs get past loading it; no case here looks at pulses or positions.
const std::string calibration = "400 5.0 1\n400 5.0 0\n";

// The value none is for a program that has to stay silent on both streams.
enum class stream { out, err, none };

struct message_case {
  const char* what;
  std::string program;
  std::vector<std::string> args;
  std::string input;
  bool with_calibration;
  // Extra variables for the one run, used to make the simulated board fail or to hand the shell a
  // path.
  process_runner::environment environment;
  stream where;         // the stream that holds the message; the other stays empty
  std::string message;  // a part of it
  int status;
};

}  // namespace

class MessageStreams : public WholeProcess {};

// Every case runs in the same folder with these three small files: a program that plots, one
// refused at its second line, and G-code that is passed to pathreplay as if it were a log.
TEST_F(MessageStreams, EachProgramPutsItsMessagesOnItsStreamWithItsStatus) {
  std::ofstream(work_folder + "/part.nc") << "G1 X1 Y1\n";
  std::ofstream(work_folder + "/refused.nc") << "G1 X1\nG18\n";
  std::ofstream(work_folder + "/not-a-log.txt") << "G1 X1\n";
  // Three programs share this wording but not the status: spiralplot ends with 0, gcodeplot and
  // plotpreview with 1.
  const std::string not_a_number = "The answer is not a number. Program terminated.";
  const std::string refused_line = "refused.nc:2: G18";
  // A small y declines, as only the capital confirms. The shell case sends the report to
  // /dev/full, where writes fail for lack of space; exec replaces the shell, so the status is
  // plotpreview's own, and P carries the program's path without quoting it into the command.
  const std::vector<message_case> cases = {
      {"spiralplot, an answer that is not a number", spiralplot_program(), {}, "20 15 x\n", true,
       {}, stream::out, not_a_number, 0},
      {"dragonplot without its calibration", dragonplot_program(), {}, "", false, {}, stream::out,
       "File stepcfg2.txt not found.", 0},
      {"dragonplot not confirmed", dragonplot_program(), {}, "5 0.75 0 y\n", true, {},
       stream::out, "\n\nProgram terminated.\n\n", 0},
      {"gcodeplot without its calibration", program_file("gcodeplot"), {"part.nc"}, "", false, {},
       stream::out, "File stepcfg2.txt not found.", 1},
      {"gcodeplot, a delay that is not a number", program_file("gcodeplot"), {"part.nc"}, "x\n",
       true, {}, stream::out, not_a_number, 1},
      {"gcodeplot not confirmed", program_file("gcodeplot"), {"part.nc"}, "20 y\n", true, {},
       stream::out, "\n\nProgram terminated.\n\n", 1},
      {"gcodeplot, a line refused", program_file("gcodeplot"), {"refused.nc"}, "20 Y\n", true, {},
       stream::err, refused_line, 1},
      {"gcodeplot, a file that does not exist", program_file("gcodeplot"), {"absent.nc"}, "", true,
       {}, stream::err, "absent.nc:0: cannot be opened", 1},
      {"gcodeplot without a file", program_file("gcodeplot"), {}, "", true, {}, stream::err,
       "Usage: gcodeplot", 2},
      {"plotpreview, a plotter's refusal", program_file("plotpreview"), {"spiral"}, "20 15 x\n",
       true, {}, stream::out, not_a_number, 1},
      {"plotpreview, a G-code line refused", program_file("plotpreview"), {"gcode", "refused.nc"},
       "20\n", true, {}, stream::err, refused_line, 1},
      {"plotpreview, an unknown figure", program_file("plotpreview"), {"circle"}, "", true, {},
       stream::err, "Usage: plotpreview", 2},
      {"plotpreview, a report that cannot be written", "/bin/sh",
       {"-c", "exec \"$P\" spiral >/dev/full"}, "20 15 1 10 0\n", true,
       {{"P", program_file("plotpreview")}}, stream::err, "No space left on device", 1},
      {"pathreplay, a line that is not a call", program_file("pathreplay"), {"not-a-log.txt"}, "",
       true, {}, stream::err, "not-a-log.txt:1: not a call", 1},
      {"pathreplay without a log", program_file("pathreplay"), {}, "", true, {}, stream::err,
       "Usage: pathreplay", 2},
      {"porttime, a board that refuses its writes", program_file("porttime"),
       {"--seconds", "0.01"}, "", false, {{"BOARDSIM_FAULT", "noboard"}}, stream::err,
       "porttime: the board refused a write", 1},
      {"porttime, bad usage", program_file("porttime"), {"--seconds", "x"}, "", false, {},
       stream::err, "Usage: porttime", 2},
      {"portreset with arguments", portreset_program(), {"--help", "x"}, "", false, {},
       stream::none, "", 0},
  };
  for (const message_case& c : cases) {
    SCOPED_TRACE(c.what);
    // The cases share one folder, so the calibration of the case before has to go first, or a case
    // without one would find it. Removing a file that is not there is no error.
    std::filesystem::remove(work_folder + "/stepcfg2.txt");
    if (c.with_calibration) {
      write_config(calibration);
    }
    const program_run r = run(c.program, c.input, c.environment, c.args);
    EXPECT_EQ(r.result.exit_code, c.status) << r.result.out << r.result.err;
    // For none, holder is standard output and other is standard error, so the two emptiness checks
    // below cover both streams.
    const std::string& holder = c.where == stream::err ? r.result.err : r.result.out;
    const std::string& other = c.where == stream::err ? r.result.out : r.result.err;
    // Only a part is looked for, because questions may be printed on the same stream ahead of the
    // message.
    if (c.where != stream::none) {
      EXPECT_NE(holder.find(c.message), std::string::npos) << holder;
    }
    // This catches a message that is printed on both streams, which the search above would let
    // through.
    EXPECT_EQ(other, "") << "the other stream";
    if (c.where == stream::none) {
      EXPECT_EQ(holder, "");
    }
  }
}
