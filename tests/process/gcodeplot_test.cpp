// gcodeplot as a whole process on the simulated board: where its board log
// leaves the tool, as pathreplay replays it, the preview's pulses against
// the log's, and the inputs it refuses before the port is touched.
#include <cmath>
#include <cstdint>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "log_reader.h"
#include "replay.h"
#include "whole_process.h"

namespace {

// 200 steps per millimetre; X_DIR high for -X, Y_DIR high for +Y.
const std::string config = "200 1.0 0\n200 1.0 1\n";

using point = pathreplay::step_point;

// The log replayed as the table moves: its pulses and path.
pathreplay::port_replay replayed(const std::vector<std::string>& log) {
  // The arguments 0 and 1 repeat the third column of config for X and Y, the level of the
  // direction line that config's comment explains. Change config and these have to follow, or the
  // replayed path comes out mirrored on that axis.
  pathreplay::port_replay replay(0, 1);
  pathreplay::log_reader reader(replay);
  for (const std::string& line : log) {
    // The log arrives split into lines without their ends, and the reader is fed text, so each
    // line gets its newline back.
    reader.feed(line + "\n");
  }
  // The reader has to be finished before the replay it fills is returned and read.
  reader.finish();
  return replay;
}

// Every position the tool stood on, the start included.
std::set<std::pair<std::int64_t, std::int64_t>> visited(const pathreplay::step_path& path) {
  // The start goes in by hand, since the loop below adds a position only after a step.
  std::set<std::pair<std::int64_t, std::int64_t>> points = {{0, 0}};
  point at;
  for (const pathreplay::stretch& s : path.stretches()) {
    // A stretch carries its direction in the sign of its steps, and k counts from 0 towards it: -3
    // steps run through k = 0, -1, -2 and add three positions. A stretch of 0 steps gets sign -1
    // but never enters the loop.
    const int sign = s.steps > 0 ? 1 : -1;
    for (std::int32_t k = 0; k != s.steps; k += sign) {
      (s.along == pathreplay::axis::x ? at.x : at.y) += sign;
      // Inserting after each single step, not once per stretch, lets a test find a move's end that
      // lies in the middle of a stretch.
      points.insert({at.x, at.y});
    }
  }
  return points;
}

class Gcodeplot : public WholeProcess {
 protected:
  // Puts a program in the work folder, where the runs find it by its bare name. Binary mode keeps
  // control bytes and line ends as given, and the unnamed stream closes at the end of the
  // statement, so the file is complete before a run starts.
  void write_program(const std::string& name, const std::string& text) const {
    std::ofstream(work_folder + "/" + name, std::ios::binary) << text;
  }
};

// Each program is plotted in full and its log replayed. The last listed end has to be where the
// path stops; the others only have to be among the positions passed.
TEST_F(Gcodeplot, EndsOnEveryMovesEndPointRoundedToWholeSteps) {
  struct row {
    const char* what;
    const char* program;
    std::vector<point> move_ends;  // in steps; the last is where the tool stands
  };
  // Ends are millimetres times 200, rounded: X0.0049 is 0.98 steps and gives 1, and X-0.01 in
  // inches is -0.254 mm, or -50.8 steps, and gives -51. After G92 at x 10 mm, X5 means 15 mm from
  // the start, hence 3000. The full circle ends where it began, so its far side at -1000 is listed
  // to show that it was drawn at all.
  const row rows[] = {
      {"lines", "G21 G90\nG1 X10 Y5\nX-3.3 Y2.25\n", {{2000, 1000}, {-660, 450}}},
      {"arcs both ways, I and J", "G1 X10 Y0\nG2 X0 Y-10 I-10 J0\nG3 X10 Y0 I10 J0\n",
       {{2000, 0}, {0, -2000}, {2000, 0}}},
      {"arcs by radius", "G1 X10\nG2 X20 Y0 R5\nG3 X30 Y0 R5\nG2 X25 Y5 R-5\n",
       {{2000, 0}, {4000, 0}, {6000, 0}, {5000, 1000}}},
      {"full circle", "G1 X5\nG2 X5 Y0 I-5 J0\n", {{1000, 0}, {-1000, 0}, {1000, 0}}},
      {"incremental", "G91 G1 X1.5 Y1.5\nX1.5 Y-0.75\nG90 X0.0049 Y0\n",
       {{300, 300}, {600, 150}, {1, 0}}},
      {"inches", "G20 G1 X1 Y0.5\nG0 X-0.01\n", {{5080, 2540}, {-51, 2540}}},
      {"position set", "G1 X10\nG92 X0 Y0\nG1 X5 Y5\n", {{2000, 0}, {3000, 1000}}},
      {"a CAM program's words",
       "%\n(part)\nG17 G20 G90 G94 G54\nG0 Z0.1\nG01 X0.1Y0.05 F5.\nM3 S1000\n"
       "N10 G02 X.2 Y0.05 I.05 J0 ; half a circle\nG0 Z.1\nM5\nM30\n%\n",
       {{508, 254}, {1016, 254}}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    write_config(config);
    write_program("part.nc", r.program);
    // The input answers the two questions in order: a delay of 0, then a capital Y to confirm.
    const program_run run_on_board = run(program_file("gcodeplot"), "0 Y\n", {}, {"part.nc"});
    // An assertion, not an expectation, because the log of a failed run has no path worth
    // comparing.
    ASSERT_EQ(run_on_board.result.exit_code, 0) << run_on_board.result.out
                                                << run_on_board.result.err;
    // All lines are low again after a completed run, the drivers' included.
    EXPECT_EQ(run_on_board.port, "00000000");
    const pathreplay::port_replay replay = replayed(run_on_board.log);
    EXPECT_EQ(replay.path().end(), r.move_ends.back());
    const auto points = visited(replay.path());
    for (const point& end : r.move_ends) {
      EXPECT_TRUE(points.count({end.x, end.y}) == 1) << end.x << ", " << end.y;
    }
  }
}

TEST_F(Gcodeplot, ThePreviewsPulsesAreThoseOfTheLog) {
  write_config(config);
  // A line, an arc by radius, an arc by centre, a dwell and a rapid move, so that the totals cover
  // each kind. The second arc is a half circle: from (4, 10) around (1, 3.5) to (-2, -3).
  write_program("part.nc",
                "G21 G90 G1 X10 Y4\nG2 X4 Y10 R6\nG3 X-2 Y-3 I-3 J-6.5\nG4 P0.25\nG0 X0 Y0\n");
  const program_run plotted = run(program_file("gcodeplot"), "3 Y\n", {}, {"part.nc"});
  ASSERT_EQ(plotted.result.exit_code, 0) << plotted.result.out << plotted.result.err;
  const pathreplay::port_replay replay = replayed(plotted.log);
  // The preview gets the same delay of 3 but no Y, as it has nothing to confirm.
  const program_run previewed = run(program_file("plotpreview"), "3\n", {}, {"gcode", "part.nc"});
  ASSERT_EQ(previewed.result.exit_code, 0) << previewed.result.err;
  const auto& x = replay.pulses(pathreplay::axis::x);
  const auto& y = replay.pulses(pathreplay::axis::y);
  const std::string& out = previewed.result.out;
  // The label before and the words after each number pin it at both ends, so 120 cannot pass for
  // 1200.
  EXPECT_NE(out.find("X pulses: " + std::to_string(x.plus) + " towards +, " +
                     std::to_string(x.minus) + " towards -\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("Y pulses: " + std::to_string(y.plus) + " towards +, " +
                     std::to_string(y.minus) + " towards -\n"),
            std::string::npos)
      << out;
  // The log holds one line per board call, so its size is the total the preview has to announce,
  // not just the number of pulses.
  EXPECT_NE(out.find("Board calls: " + std::to_string(plotted.log.size()) + " in all"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("  dwells:      0.250 s"), std::string::npos) << out;
  EXPECT_TRUE(previewed.log.empty());  // the preview calls no board
}

TEST_F(Gcodeplot, RefusedProgramsEndBeforeThePortIsTouched) {
  struct row {
    const char* what;
    const char* file;
    std::string text;  // none written when empty
    const char* err;   // the start of standard error
  };
  const row rows[] = {
      {"missing", "none.nc", "", "none.nc:0: cannot be opened"},
      {"binary", "bin.nc", std::string("G1 X1\n\x01\x02\n"), "bin.nc:2: byte 0x01"},
      {"a line of 10 MB", "long.nc", "G1 X1\n" + std::string(10'000'000, '1') + "\n",
       "long.nc:2: "},
      {"no move", "none.nc", "G21\nG90\n", "none.nc:2: the program makes no move"},
      {"radius 0", "r0.nc", "G1 X1\nG2 X1 Y0 I0 J0\n", "r0.nc:2: G2: an arc of radius 0"},
      {"radius 1e300", "huge.nc", "G1 X1\nG2 X1 Y0 R1e300\n", "huge.nc:2: R1E300: "},
      {"a number beyond the bound", "far.nc", "G1 X1000000000000\n", "far.nc:1: X1000000000000"},
      {"nan", "nan.nc", "G1 Xnan\n", "nan.nc:1: XNAN: not a finite number"},
      {"an arc without centre", "arc.nc", "G1 X1\nG2 X2 Y1\n", "arc.nc:2: G2: an arc needs"},
      {"axis words before a motion code", "x.nc", "X1 Y1\n", "x.nc:1: X1: no motion code"},
      {"another plane", "g18.nc", "G18 G1 X1\n", "g18.nc:1: G18: "},
      {"two motion codes", "two.nc", "G1 G0 X1\n", "two.nc:1: G0: "},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    write_config(config);
    // A port that is not all low beforehand shows up a run that merely switches everything off.
    write_port("00100100");
    if (!r.text.empty()) {
      write_program(r.file, r.text);
    }
    const program_run refused = run(program_file("gcodeplot"), "0 Y\n", {}, {r.file});
    EXPECT_EQ(refused.result.exit_code, 1);
    // Nothing on standard output means that the program was refused before the first question was
    // asked.
    EXPECT_EQ(refused.result.out, "");
    // Searching backwards from position 0 can match only at the very start, so this tests a prefix
    // and leaves the rest of the message free.
    EXPECT_EQ(refused.result.err.rfind(r.err, 0), 0U) << refused.result.err;
    EXPECT_TRUE(refused.log.empty());  // no call to the board at all
    EXPECT_EQ(refused.port, "00100100");
  }
}

// 20000000.123 mm times 200 is 4000000024.6, rounded to 4000000025 and past the 2147483647 that a
// signed 32-bit step count holds. The first move would fit, yet no segment may be logged, so the
// whole program has to be measured before anything moves. Unlike the refusals above, this one
// comes on standard output and with the drivers already on.
TEST_F(Gcodeplot, AMoveBeyondTheStepRangeMovesNothing) {
  write_config(config);
  write_program("far.nc", "G1 X1\nG1 X20000000.123\n");
  const program_run refused = run(program_file("gcodeplot"), "0 Y\n", {}, {"far.nc"});
  EXPECT_EQ(refused.result.exit_code, 1);
  EXPECT_NE(refused.result.out.find("far.nc:2: the move reaches 4000000025 steps from the start"),
            std::string::npos)
      << refused.result.out;
  EXPECT_TRUE(logged_segments(refused.log).empty());
  EXPECT_EQ(refused.port, "00100100");  // drivers on, as a refused plotter leaves them
}

// The path as the pulses made it: each straight stretch, its axis and steps.
std::vector<std::pair<int, std::int32_t>> stretches_of(const std::vector<std::string>& log) {
  // Plain pairs, 0 for X and 1 for Y, let two paths be compared with one equality. The sign of the
  // steps keeps the direction; delays and other board calls drop out.
  std::vector<std::pair<int, std::int32_t>> stretches;
  const pathreplay::port_replay replay = replayed(log);
  for (const pathreplay::stretch& s : replay.path().stretches()) {
    stretches.emplace_back(s.along == pathreplay::axis::x ? 0 : 1, s.steps);
  }
  return stretches;
}

// A program as a CAM post-processor writes it (program number, preamble,
// reference returns, tool change, tool length offset, optional stop,
// machine-coordinate retract) draws the same pulses as its drawing
// written plainly, and no more.
TEST_F(Gcodeplot, ACamProgramDrawsExactlyTheMovesItHolds) {
  // Six moves from (0, 0) to (5, 0), shared by both programs so that they can differ only in what
  // surrounds them.
  const std::string drawing =
      "G1 X20. F1000.\nY10.\nG3 X10. Y20. I-10. J0.\nG1 X0.\nY0.\nX5.\n";
  const std::string cam_program =
      "%\nO1001 (FRAME)\n(T1  D=3.175 CR=0. - ZMIN=-1. - FLAT END MILL)\nG90 G94 G17\nG21\n"
      "G28 G91 Z0.\nG90\n\n(2D CONTOUR1)\nM1\nT1 M6\nS12000 M3\nG54\nG0 X0. Y0.\n"
      "G43 Z15. H1\nG0 Z5.\nG1 Z-1. F300.\n" +
      drawing +
      "G0 Z15.\nM5\nG28 G91 Z0.\nG90\nG53 G0 Z0.\nG28 G91 X0. Y0.\nG90\nM30\n%\n";
  write_config(config);
  // The added rapid move matches the CAM program's closing G28 in X and Y. The latter's opening G0
  // X0 Y0 needs no counterpart, since it starts at 0, 0 and makes no pulse.
  write_program("plain.nc", drawing + "G0 X0 Y0\n");
  write_program("cam.nc", cam_program);
  const program_run plain = run(program_file("gcodeplot"), "0 Y\n", {}, {"plain.nc"});
  // The input has no line left for a stop, so if M1 were obeyed the run would end with status 3.
  const program_run cam = run(program_file("gcodeplot"), "0 Y\n", {}, {"cam.nc"});
  ASSERT_EQ(cam.result.exit_code, 0) << cam.result.out << cam.result.err;
  ASSERT_EQ(plain.result.exit_code, 0) << plain.result.out << plain.result.err;
  EXPECT_EQ(stretches_of(cam.log), stretches_of(plain.log));
  EXPECT_EQ(replayed(cam.log).path().end(), (point{0, 0}));
  const std::string& out = cam.result.out;
  EXPECT_NE(out.find("Program number:      O1001\n"), std::string::npos) << out;
  // Two returns in Z and one in X and Y; those in Z count here though they draw nothing.
  EXPECT_NE(out.find("Returns (G28, G30):       3"), std::string::npos) << out;
  EXPECT_NE(out.find("Program stops:            0 M0, 1 M1 (M1 skipped without --optional-stop)"),
            std::string::npos)
      << out;
  EXPECT_EQ(out.find("Press Enter"), std::string::npos) << out;
  // The G0 to the start, the drawing's six moves and the return.
  EXPECT_NE(out.find("8 moves made; the tool stands at x: 0.000 mm  y: 0.000 mm"),
            std::string::npos)
      << out;
}

// A program stop waits for a line of its own on standard input: the rest
// of the confirmation's line is not one. The end of input there ends the
// run with the tool where the stop is and the drivers on.
TEST_F(Gcodeplot, AProgramStopWaitsForEnter) {
  struct row {
    const char* what;
    const char* stop;  // the stop between a move to x 1 mm and one to x 3 mm
    std::vector<std::string> options;
    const char* input;
    int exit_code;
    int prompts;
    std::int64_t end_x;  // steps
  };
  // At 200 steps per millimetre, 600 is the end of the program and 200 is the stop. Any further
  // line, empty or not, lets the run go on.
  const row rows[] = {
      {"M0, Enter pressed", "M0", {}, "0 Y\n\n", 0, 1, 600},
      {"M0, end of input", "M0", {}, "0 Y\n", 3, 1, 200},
      {"M0, the confirmation's line goes on", "M0", {}, "0 Yes, go on\n", 3, 1, 200},
      {"M0, a line of text", "M0", {}, "0 Y\nok\n", 0, 1, 600},
      {"M1 skipped", "M1", {}, "0 Y\n", 0, 0, 600},
      {"M1 enabled, end of input", "M1", {"--optional-stop"}, "0 Y\n", 3, 1, 200},
      {"M1 enabled, Enter pressed", "M1", {"--optional-stop"}, "0 Y\n\n", 0, 1, 600},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    write_config(config);
    write_port("00000000");
    write_program("stop.nc", std::string("G1 X1\n") + r.stop + "\nG1 X3\n");
    // Options go ahead of the file name.
    std::vector<std::string> args = r.options;
    args.push_back("stop.nc");
    const program_run stopped = run(program_file("gcodeplot"), r.input, {}, args);
    EXPECT_EQ(stopped.result.exit_code, r.exit_code) << stopped.result.out << stopped.result.err;
    const std::string& out = stopped.result.out;
    // The whole prompt is matched, position included, so it also proves that the first move was
    // finished before the wait.
    const std::string prompt = std::string("Program stop (") + r.stop +
                               ") at line 2; the tool stands at x: 1.000 mm  y: 0.000 mm.\n"
                               "Press Enter to go on: ";
    int prompts = 0;
    for (std::size_t at = out.find(prompt); at != std::string::npos; at = out.find(prompt, at + 1)) {
      ++prompts;
    }
    EXPECT_EQ(prompts, r.prompts) << out;
    EXPECT_EQ(replayed(stopped.log).path().end(), (point{r.end_x, 0}));
    if (r.exit_code == 3) {
      EXPECT_NE(out.find("end of input at the program stop"), std::string::npos) << out;
      EXPECT_EQ(stopped.port, "00101100");  // drivers on (lines 2, 5), Y_DIR as set
    } else {
      EXPECT_EQ(stopped.port, "00000000");
    }
  }
}

TEST_F(Gcodeplot, BadUsageAndHelp) {
  const std::string usage =
      "Usage: gcodeplot [--record RECORD] [--from-line N] FILE\n"
      "       gcodeplot --resume [RECORD]\n";
  // No file at all: status 2, and standard error is compared in full.
  const program_run none = run(program_file("gcodeplot"), "");
  EXPECT_EQ(none.result.exit_code, 2);
  EXPECT_EQ(none.result.err, "gcodeplot: no program named\n" + usage);
  EXPECT_TRUE(none.log.empty());
  const program_run help = run(program_file("gcodeplot"), "", {}, {"--help"});
  EXPECT_EQ(help.result.exit_code, 0);
  EXPECT_EQ(help.result.out.rfind(usage, 0), 0U);
  for (const char* text : {"--optional-stop", "--resume [RECORD]", "--from-line N", "--record RECORD",
                           "; 3 the input ended at a program stop",
                           "; 4 the operator stopped the run (Ctrl-C)"}) {
    EXPECT_NE(help.result.out.find(text), std::string::npos) << text << "\n" << help.result.out;
  }
  EXPECT_TRUE(help.log.empty());
  // None of these files exists. A file that cannot be opened gives status 1, so status 2 shows
  // that the arguments are judged first. Line numbers start at 1, and "1x" has to be refused
  // whole, not read as 1.
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"--optional-stops", "a.nc"},
           {"a.nc", "b.nc"},
           {"-x"},
           {"--from-line", "0", "a.nc"},
           {"--from-line", "1x", "a.nc"},
           {"--resume", "r.resume", "--from-line", "3"},
           {"--resume", "r.resume", "--record", "other.resume"}}) {
    const program_run bad = run(program_file("gcodeplot"), "", {}, args);
    EXPECT_EQ(bad.result.exit_code, 2) << args.front();
    // The message has to name the culprit: the second file where two are given, otherwise the
    // option that comes first.
    const std::string named = args.front() == "a.nc" ? "b.nc" : args.front();
    EXPECT_NE(bad.result.err.find(named), std::string::npos) << bad.result.err;
    EXPECT_NE(bad.result.err.find("\n" + usage), std::string::npos) << bad.result.err;
    EXPECT_TRUE(bad.log.empty());
  }
}

}  // namespace
