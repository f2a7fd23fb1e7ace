// plotpreview as a whole process: its report against the plotter's own run
// on the simulated board as pathreplay replays it, the plotters' refusals,
// its picture against pathreplay's, the travel, and bad usage.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>

#include "whole_process.h"

namespace {

// Checks the preview against the real sequence it stands for: the plotter runs on the simulated
// board and leaves a log, pathreplay summarises that log, and expected_from_replay rewords the
// summary into the lines that report_lines picks from the preview's report. The log is the
// plotter's, so replay needs a plotter's run before it. Refusals and dialogue are compared with
// the plotter's own output instead. Where redirection matters, the tests start the program through
// a shell in the work folder, with its path in $P or written into the command.
const std::string demo_config = "400 5.0 1\n400 5.0 0\n";
// The plotters ask this and the preview does not, so the tests cut the plotter's output here or
// take the question out of it. The line break in front belongs to the question and goes with it.
const std::string confirmation_prompt = "\nStart milling or plotting (Y/n return)? ";

class Plotpreview : public WholeProcess {
 protected:
  program_run preview(const std::string& input, const std::vector<std::string>& args) const {
    return run(PLOTPREVIEW_PROGRAM, input, {}, args);
  }
  // Runs in the work folder, so relative names such as replay.svg land beside the preview's files.
  process_runner::result replay(const std::vector<std::string>& args) const {
    return process_runner::run(PATHREPLAY_PROGRAM, args, {}, {}, work_folder);
  }
  // The log of the plotter's run. Its base name, board.log, is also the title pathreplay gives the
  // picture it draws from it.
  std::string log_path() const { return folder + "/board.log"; }
  // A file that cannot be opened reads as an empty string, so a search for "<svg" in an out.txt
  // that a row did not create finds nothing.
  std::string read(const std::string& name) const {
    std::ifstream in(work_folder + "/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
};

// The text returned on a miss is not empty, so a summary line that did not match shows up in the
// comparison's message.
std::string match(const std::string& text, const std::regex& pattern, int group) {
  std::smatch m;
  return std::regex_search(text, m, pattern) ? m[group].str() : "(not found)";
}

// "A to B" with the smaller millimetres first, as the preview gives an extent.
std::string ordered(const std::string& one, const std::string& other) {
  // Compares as numbers but returns the texts untouched, so the digits are still compared as
  // printed. The order matters with a negative calibration: at -200 steps per millimetre, steps 0
  // to 100 run from 0 to -0.5 mm, and the preview gives the smaller first. Both texts must be
  // numbers, as stod throws on others.
  return std::stod(one) <= std::stod(other) ? one + " to " + other : other + " to " + one;
}

// The lines of the preview's report that pathreplay's summary of the
// plotter's log determines: pulses, end point, extent.
std::string expected_from_replay(const std::string& summary) {
  // The "0 while" is part of the match: a summary with another count there yields no pulses line,
  // and the comparison with the report fails.
  static const std::regex pulses(R"((X|Y) pulses: (\d+) towards \+, (\d+) towards -, 0 while)");
  // Captures the millimetres and skips the steps, which the preview's end point line does not
  // give.
  static const std::regex end(R"(End position: X -?\d+ steps \((\S+) mm\), Y -?\d+ steps \((\S+) mm\))");
  // Spans the summary's two lines: groups 1 and 2 are X's ends in the order of the steps, 3 and 4
  // are Y's.
  static const std::regex extent(
      R"(Extent: X -?\d+ steps \((\S+) mm\) to -?\d+ steps \((\S+) mm\)\n +Y -?\d+ steps \((\S+) mm\) to -?\d+ steps \((\S+) mm\))");
  std::string text;
  // One match per axis, in the order of the summary. The iterator points into summary and the
  // static pattern, and both outlive the loop.
  for (auto it = std::sregex_iterator(summary.begin(), summary.end(), pulses);
       it != std::sregex_iterator(); ++it) {
    text += (*it)[1].str() + " pulses: " + (*it)[2].str() + " towards +, " + (*it)[3].str() +
            " towards -\n";
  }
  text += "End point: X " + match(summary, end, 1) + " mm, Y " + match(summary, end, 2) + " mm\n";
  text += "Extent: X " + ordered(match(summary, extent, 1), match(summary, extent, 2)) +
          " mm, Y " + ordered(match(summary, extent, 3), match(summary, extent, 4)) + " mm\n";
  return text;
}

// Keeps the matched lines whole and in the report's order, so comparing the result with
// expected_from_replay also checks that the pulses come first, then the end point, then the
// extent.
std::string report_lines(const std::string& report) {
  static const std::regex wanted(R"((X pulses|Y pulses|End point|Extent): [^\n]*\n)");
  std::string text;
  for (auto it = std::sregex_iterator(report.begin(), report.end(), wanted);
       it != std::sregex_iterator(); ++it) {
    text += it->str();
  }
  return text;
}

// One set of answers serves both programs; the closing Y is for the plotter, which asks for
// confirmation.
struct exact_case {
  const char* what;
  std::string config;
  std::string curve;
  std::string answers;  // the plotter's, confirmation included
};

TEST_F(Plotpreview, ReportsThePulsesAndPathOfThePlottersRun) {
  // The rows vary what could make the preview and the plotter part ways: which axis has more steps
  // per millimetre, the signs of the calibration, the direction fields, a negative answer, and an
  // order of -5 that leaves the walk empty.
  const exact_case cases[] = {
      {"the demo's spiral", demo_config, "spiral", "20 15 3 100 20 Y\n"},
      {"a spiral, Y finer than X", "200 1.0 0\n300 1.0 1\n", "spiral", "5 8 2 50 1 Y\n"},
      {"a spiral, X finer than Y", "300 1.0 1\n100 1.0 1\n", "spiral", "6 4 2.5 37 2 Y\n"},
      {"a spiral, negative calibrations", "-200 1.0 0\n300 -2.0 1\n", "spiral", "4 3 1.5 40 1 Y\n"},
      {"a dragon, the demo's calibration", demo_config, "dragon", "5 0.75 2 Y\n"},
      {"a dragon, unequal axes", "100 1.0 1\n250 1.0 0\n", "dragon", "5 0.5 1 Y\n"},
      {"a dragon, negative calibrations", "-200 1.0 0\n-150 1.0 1\n", "dragon", "4 0.75 0 Y\n"},
      {"a dragon, negative c", "200 1.0 0\n200 -1.0 1\n", "dragon", "3 -0.75 0 Y\n"},
      {"a dragon of no segment", demo_config, "dragon", "-5 0.75 0 Y\n"},
  };
  for (const exact_case& c : cases) {
    SCOPED_TRACE(c.what);
    write_config(c.config);
    // The preview must be seen to leave the port alone. Without this, the port left by the
    // previous row's plotter would still be there and seen.port would not be empty.
    std::filesystem::remove_all(board_folder);  // the last plotter's port
    const program_run seen = preview(c.answers, {c.curve});
    // A fatal failure returns from the test function, so the rows after this one are not tried.
    ASSERT_EQ(seen.result.exit_code, 0) << seen.result.out << seen.result.err;
    EXPECT_TRUE(seen.log.empty()) << "the preview called the board";
    EXPECT_EQ(seen.port, "") << "the preview touched the port";

    // The plotter runs after the preview, so that the log and port checked above cannot be its
    // own; replay then reads the log it leaves.
    const program_run plotted = run(c.curve == "spiral" ? spiralplot_program() : dragonplot_program(),
                                    c.answers);
    ASSERT_EQ(plotted.result.exit_code, 0);
    const process_runner::result replayed = replay({log_path()});
    ASSERT_EQ(replayed.exit_code, 0) << replayed.err;

    EXPECT_EQ(report_lines(seen.result.out), expected_from_replay(replayed.out));
    // The plotter's log has one entry per board call, so its size is the total the preview has to
    // announce without having made a call.
    EXPECT_NE(seen.result.out.find("Board calls: " + std::to_string(plotted.log.size()) + " in all"),
              std::string::npos)
        << seen.result.out;
    // The dialogue, word for word the plotter's up to its confirmation.
    const std::size_t asked = plotted.result.out.find(confirmation_prompt);
    // With npos, both substr calls below would take the whole outputs, which differ after the
    // dialogue.
    ASSERT_NE(asked, std::string::npos);
    EXPECT_EQ(seen.result.out.substr(0, asked), plotted.result.out.substr(0, asked));
  }
}

struct refusal_case {
  const char* what;
  std::string config;  // empty: no calibration file
  std::string curve;
  std::string answers;  // the plotter's
};

// The plotter tells its refusal on standard output and still ends with 0. The preview has to print
// the same text there, leave standard error empty and end with 1.
TEST_F(Plotpreview, RefusesWhatThePlotterRefusesWithItsMessageAndStatusOne) {
  const refusal_case cases[] = {
      {"no calibration", "", "spiral", "20 15 3 100 20 Y\n"},
      {"dirx 2", "400 5.0 2\n400 5.0 0\n", "spiral", "20 15 3 100 20 Y\n"},
      {"a field missing", "400 5.0 1\n400 five 0\n", "dragon", "5 0.75 0 Y\n"},
      {"an answer not a number", demo_config, "spiral", "20 fifteen\n"},
      {"the answers end early", demo_config, "dragon", "5 0.75"},
      {"a spiral of no segments", demo_config, "spiral", "20 15 3 0 20 Y\n"},
      {"a dragon of order 26", demo_config, "dragon", "26 0.75 0 Y\n"},
      {"a delay out of range", demo_config, "dragon", "5 0.75 2147484 Y\n"},
      {"no steps per millimetre", "0 0 1\n400 5.0 0\n", "dragon", "5 0.75 0 Y\n"},
  };
  for (const refusal_case& c : cases) {
    SCOPED_TRACE(c.what);
    // A row with an empty config needs the file to be missing, whichever row ran before; remove
    // does not mind if there is none.
    std::filesystem::remove(work_folder + "/stepcfg2.txt");
    if (!c.config.empty()) {
      write_config(c.config);
    }
    const program_run seen = preview(c.answers, {c.curve});
    const program_run plotted = run(c.curve == "spiral" ? spiralplot_program() : dragonplot_program(),
                                    c.answers);
    EXPECT_EQ(seen.result.exit_code, 1);
    EXPECT_EQ(plotted.result.exit_code, 0);
    EXPECT_EQ(seen.result.err, "");
    EXPECT_TRUE(seen.log.empty());
    // A refusal may come before or after the plotter's question. If it was asked, just the
    // question is cut out, and the message after it stays to be compared; if not, the output is
    // compared as it is.
    std::string expected = plotted.result.out;
    const std::size_t asked = expected.find(confirmation_prompt);
    if (asked != std::string::npos) {
      expected.erase(asked, confirmation_prompt.size());
    }
    EXPECT_EQ(seen.result.out, expected);
  }
}

// At 80 steps per millimetre, 1e9 mm are 8e10 steps, more than a 32-bit count holds. The message
// goes to standard output, and the report must not have begun.
TEST_F(Plotpreview, ASegmentTooLongForTheEngineIsRefused) {
  write_config(demo_config);
  const program_run seen = preview("1e9 1e9 1 4 0\n", {"spiral"});
  EXPECT_EQ(seen.result.exit_code, 1);
  EXPECT_NE(seen.result.out.find("A segment of the path is too long for the stepping engine"),
            std::string::npos)
      << seen.result.out;
  EXPECT_EQ(seen.result.out.find("Preview of the run"), std::string::npos);
}

TEST_F(Plotpreview, DrawsThePictureThatPathreplayDrawsFromTheRun) {
  write_config(demo_config);
  const std::string answers = "6 0.75 0 Y\n";
  const program_run seen = preview(answers, {"dragon", "--svg", "preview.svg"});
  ASSERT_EQ(seen.result.exit_code, 0) << seen.result.err;
  EXPECT_NE(seen.result.out.find("Picture of the path: preview.svg\n"), std::string::npos);
  // This run has to come before replay, which draws from the log it leaves.
  ASSERT_EQ(run(dragonplot_program(), answers).result.exit_code, 0);
  ASSERT_EQ(replay({"--svg", "replay.svg", log_path()}).exit_code, 0);

  // The same document but for its title, which names what was drawn.
  static const std::regex title("dragonplot preview");
  // board.log is the name of the log given to replay, and so the title of the other picture.
  const std::string drawn = std::regex_replace(read("preview.svg"), title, "board.log");
  // Two missing files would both read as empty and compare equal; the size rules that out.
  EXPECT_GT(drawn.size(), 1000U);
  EXPECT_EQ(drawn, read("replay.svg"));
}

TEST_F(Plotpreview, APictureNeverGoesIntoAFileThePreviewReadsOrPrintsTo) {
  write_config(demo_config);
  // Standard input is the answers file itself, as a shell's < gives it.
  const std::pair<std::string, std::string> rows[] = {
      {"\"$P\" dragon --svg stepcfg2.txt < answers.txt", "names the calibration stepcfg2.txt"},
      {"\"$P\" dragon --svg ./stepcfg2.txt < answers.txt", "names the calibration stepcfg2.txt"},
      {"\"$P\" dragon --svg /dev/stdin < answers.txt", "names the file the answers are read from"},
      {"\"$P\" dragon --svg answers.txt < answers.txt", "names the file the answers are read from"},
      {"\"$P\" dragon --svg /dev/stdout < answers.txt > out.txt",
       "names the report's standard output: the picture and the report would be mixed"},
      {"\"$P\" dragon --svg out.txt < answers.txt > out.txt",
       "names the report's standard output: the picture and the report would be mixed"},
      {"\"$P\" dragon --svg /dev/stderr < answers.txt 2> out.txt; s=$?; cat out.txt >&2; exit $s",
       "names standard error, where the walk's progress and the messages go"},
  };
  // The row for /dev/stderr sends standard error to out.txt, so its command keeps the status in s,
  // copies the file back to standard error and exits with s. The checks below can then treat it
  // like the others.
  for (const auto& [command, problem] : rows) {
    SCOPED_TRACE(command);
    // Written anew for each row, so that damage done by one row cannot reach the next. The
    // temporary stream closes at the end of the statement, before the shell opens the file.
    std::ofstream(work_folder + "/answers.txt") << "5 0.75 0\n";
    const auto r = process_runner::run("/bin/sh", {"-c", command}, {{"P", PLOTPREVIEW_PROGRAM}},
                                       {}, work_folder);
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_NE(r.err.find(problem), std::string::npos) << r.err;
    EXPECT_EQ(r.out, "");
    // The files named by --svg must still hold their text, which shows that the refusal came
    // before the picture's file was opened for writing.
    EXPECT_EQ(read("stepcfg2.txt"), demo_config);
    EXPECT_EQ(read("answers.txt"), "5 0.75 0\n");
    EXPECT_EQ(read("out.txt").find("<svg"), std::string::npos);
  }
  // The report to a pipe, the picture beside it: both whole.
  const auto piped = process_runner::run(
      "/bin/sh", {"-c", "\"$P\" dragon --svg p.svg < answers.txt | cat > out.txt"},
      {{"P", PLOTPREVIEW_PROGRAM}}, {}, work_folder);
  // The status of a pipeline is that of its last command, here cat; the preview's own success
  // shows in the endings of the two files.
  ASSERT_EQ(piped.exit_code, 0) << piped.err;
  EXPECT_TRUE(read("out.txt").ends_with("Picture of the path: p.svg\n")) << read("out.txt");
  EXPECT_TRUE(read("p.svg").ends_with("</svg>\n"));
}

// One mistake of usage, one exit status, in both programs that draw a
// picture: 2, nothing printed on standard output and no picture begun.
TEST_F(Plotpreview, TheSameMistakeOfUsageEndsItAndPathreplayAlike) {
  write_config(demo_config);
  std::ofstream(work_folder + "/answers.txt") << "0 0.75 0 Y\n";
  // The plotter's run gives pathreplay a proper log, copied into the work folder as in.log. With
  // the answers above, both programs have good input, and the status 2 can come from the usage
  // alone.
  ASSERT_EQ(run(dragonplot_program(), "0 0.75 0 Y\n").result.exit_code, 0);
  std::filesystem::copy_file(log_path(), work_folder + "/in.log");
  const struct {
    const char* what;
    std::string options;  // before the input: "dragon < answers.txt" or "in.log"
    std::string redirection;
  } rows[] = {
      {"an unknown option", "--size 3", ""},
      {"--svg without its file", "--svg", ""},
      {"an empty --svg", "--svg ''", ""},
      {"--svg twice", "--svg a.svg --svg path.svg", ""},
      {"--svg over the calibration", "--svg stepcfg2.txt", ""},
      {"--svg over standard output by its name", "--svg /dev/stdout", "> out.txt"},
      {"--svg over standard output, a file", "--svg out.txt", "> out.txt"},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    for (const std::string& program : {std::string(PLOTPREVIEW_PROGRAM) + " dragon",
                                       std::string(PATHREPLAY_PROGRAM)}) {
      SCOPED_TRACE(program);
      // Tells the two programs apart by the word appended above: the preview reads its answers
      // from standard input, pathreplay takes the log as an argument.
      const std::string input = program.ends_with("dragon") ? " < answers.txt" : " in.log";
      // path.svg is the second name in the row that gives --svg twice; one left by an earlier
      // round would fail the check below.
      std::filesystem::remove(work_folder + "/path.svg");
      const auto r = process_runner::run(
          "/bin/sh", {"-c", program + " " + row.options + input + " " + row.redirection}, {}, {},
          work_folder);
      EXPECT_EQ(r.exit_code, 2) << r.err;
      EXPECT_EQ(r.out, "");
      EXPECT_FALSE(std::filesystem::exists(work_folder + "/path.svg"));
      EXPECT_EQ(read("out.txt").find("<svg"), std::string::npos);
      EXPECT_EQ(read("stepcfg2.txt"), demo_config);
    }
  }
}

// The plot is small in steps, as 5e300 mm at 1e300 mm per step are 5 steps. Without --svg the same
// calibration and answers succeed, in FiguresBeyondAnyTableStayWholeLines; the picture alone is
// what gets refused.
TEST_F(Plotpreview, APictureTheNumbersCannotHoldIsRefusedBeforeAnythingIsWritten) {
  // 1e300 mm per step: the plotter would run, but no picture can hold it.
  write_config("1 1e300 1\n1 1e300 0\n");
  const program_run seen = preview("5 5e300 0\n", {"dragon", "--svg", "preview.svg"});
  EXPECT_EQ(seen.result.exit_code, 1);
  EXPECT_NE(seen.result.err.find("stepcfg2.txt: mmx is too large to draw"), std::string::npos)
      << seen.result.err;
  EXPECT_FALSE(std::filesystem::exists(work_folder + "/preview.svg"));
}

TEST_F(Plotpreview, APathBeyondTheMemoryEndsInOrder) {
#if defined(__SANITIZE_ADDRESS__)
  // GTEST_SKIP returns from the test, so nothing below runs in such a build.
  GTEST_SKIP() << "AddressSanitizer reserves more address space than the limit";
#endif
  write_config(demo_config);
  // A dragon of order 19 keeps about 2^23 stretches for its picture: far
  // beyond 25 MB of address space.
  const auto r = process_runner::run(
      "/bin/sh", {"-c", "ulimit -v 25000; printf '19 0.75 0\\n' | \"$P\" dragon --svg path.svg"},
      {{"P", PLOTPREVIEW_PROGRAM}}, {}, work_folder);
  // The limit set by ulimit counts in units of 1024 bytes and holds for the shell and the preview
  // it starts. Running out has to end as an ordinary refusal with status 1, not by a signal.
  EXPECT_EQ(r.exit_code, 1);
  // After the walk's progress lines, if it got that far.
  static const std::regex ends(R"(^(plotpreview: walking the path, [^\n]*\n)*)"
                                R"(plotpreview: out of memory after [^\n]*\n$)");
  EXPECT_TRUE(std::regex_search(r.err, ends)) << r.err;
  // Neither a begun report nor a begun picture may be left behind.
  EXPECT_EQ(r.out.find("Preview of the run"), std::string::npos);
  EXPECT_FALSE(std::filesystem::exists(work_folder + "/path.svg"));
}

// A point on the limit is still inside: pulse 200 stands at 200 / 200 = 1 mm, and pulse 201 at
// 1.0050 mm is the first beyond it. With a limit of 2 mm, the 298 pulses end at 1.49 mm. In the
// last row X starts at 1, so the start at 0 is already outside.
TEST_F(Plotpreview, TellsWhereThePathFirstLeavesTheTravel) {
  // A dragon of order 0 at 200 steps/mm: first 1.5 mm towards +Y, stepped
  // as 298 pulses; then +X. A Y limit of 1 mm is first crossed at 201 steps.
  write_config("200 1.0 0\n200 1.0 1\n");
  const std::pair<std::string, std::string> rows[] = {
      {"-1,10,-10,1", "the path leaves it at X 0.0000 mm, Y 1.0050 mm, 0:00:00 into the run "
                      "(after 201 pulses).\n"},
      {"-1,10,-10,2", "the path stays inside.\n"},
      {"1,10,-10,2", "the start position is outside it.\n"},
  };
  for (const auto& [box, verdict] : rows) {
    const program_run seen = preview("0 0.75 0\n", {"dragon", "--travel", box});
    // Leaving the travel is a finding of the report, not a refusal, so the status stays 0.
    ASSERT_EQ(seen.result.exit_code, 0) << seen.result.err;
    EXPECT_NE(seen.result.out.find(": " + verdict), std::string::npos) << box << seen.result.out;
  }
}

TEST_F(Plotpreview, EstimatesFromTheGivenCallTime) {
  // 0.25 s per call: the 23 calls around an empty walk, 5.75 s.
  write_config(demo_config);
  // The delay is 0 and the walk is empty, so the calls make up the whole estimate. 5.750 s is
  // shown as 0:00:06 because h:mm:ss is rounded to the nearest second.
  const program_run seen = preview("-5 0.75 0\n", {"dragon", "--call-time", "250000"});
  ASSERT_EQ(seen.result.exit_code, 0);
  EXPECT_NE(seen.result.out.find("Board calls: 23 in all, 0 of them in the walk\n"), std::string::npos);
  EXPECT_NE(seen.result.out.find("Estimated duration: 0:00:06 (5.750 s)"), std::string::npos)
      << seen.result.out;
  EXPECT_NE(seen.result.out.find("board calls: 5.750 s: 2.5e+05 us per call, as given"), std::string::npos);
}

TEST(PlotpreviewProgram, NeedsNoBoardLibrary) {
  const auto dynamic = process_runner::run("/usr/bin/readelf", {"-d", PLOTPREVIEW_PROGRAM});
  ASSERT_EQ(dynamic.exit_code, 0) << dynamic.err;
  // An output that lists no library at all would also lack libcbw32; this check gives the next one
  // its meaning.
  EXPECT_NE(dynamic.out.find("(NEEDED)"), std::string::npos);  // the C++ runtime, at least
  EXPECT_EQ(dynamic.out.find("libcbw32"), std::string::npos) << dynamic.out;
}

TEST_F(Plotpreview, BadUsageEndsWithStatusTwoAndTheUsageLine) {
  // The empty list is the program started without a word. The answers are good, so that the words
  // alone are at fault.
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {}, {"circle"}, {"spiral", "--travel", "1,2,3"}, {"dragon", "--call-time"}}) {
    const program_run seen = preview("5 0.75 0\n", args);
    EXPECT_EQ(seen.result.exit_code, 2);
    // The line break in front requires a line before the usage line, the one that names the
    // mistake.
    EXPECT_NE(seen.result.err.find("\nUsage: plotpreview "), std::string::npos) << seen.result.err;
    EXPECT_EQ(seen.result.out, "");
  }
  // Help that was asked for is a success: it goes to standard output with status 0, unlike the
  // usage line after a mistake.
  const program_run help = preview("", {"--help"});
  EXPECT_EQ(help.result.exit_code, 0);
  for (const char* topic : {"Usage: plotpreview", "--svg", "--travel", "--call-time", "porttime",
                            "h:mm:ss", "Exit status"}) {
    EXPECT_NE(help.result.out.find(topic), std::string::npos) << topic;
  }
}

}  // namespace

// The steps per millimetre are 400 / inf = 0, but the millimetres per step are inf / 400 = inf,
// and X's position of 0 steps times inf would be nan. The report must show X at 0.0000 instead.
TEST_F(Plotpreview, AnAxisThatStandsStillHasFiguresAndStaysInsideTheTravel) {
  // An mm of inf: X's steps per millimetre are 0, the plotter runs with X
  // standing still.
  for (const std::string mm : {"inf", "-inf"}) {
    write_config("400 " + mm + " 1\n400 5.0 0\n");
    const program_run seen =
        preview("0 0.75 0\n", {"dragon", "--travel", "-20,20,-20,20", "--svg", "still.svg"});
    ASSERT_EQ(seen.result.exit_code, 0) << seen.result.err;
    // The report, after the dialogue's echo of the calibration.
    const std::string out = seen.result.out.substr(seen.result.out.find("Preview of the run"));
    EXPECT_EQ(out.find("nan"), std::string::npos) << out;
    EXPECT_EQ(out.find("inf"), std::string::npos) << out;
    // Y's 826 pulses of 0.0125 mm.
    EXPECT_NE(out.find("Path length: 10.3250 mm\n"), std::string::npos) << out;
    // Y climbs 118 pulses to 1.4750 mm and then falls 708 to -7.3750 mm: 118 + 708 are the 826
    // pulses, and 118 - 708 = -590 pulses of 0.0125 mm are the end point.
    EXPECT_NE(out.find("End point: X 0.0000 mm, Y -7.3750 mm\n"), std::string::npos) << out;
    EXPECT_NE(out.find("Extent: X 0.0000 to 0.0000 mm, Y -7.3750 to 1.4750 mm\n"),
              std::string::npos)
        << out;
    EXPECT_NE(out.find("Feed: X does not move, Y "), std::string::npos) << out;
    EXPECT_NE(out.find(": the path stays inside.\n"), std::string::npos) << out;
    EXPECT_TRUE(std::filesystem::exists(work_folder + "/still.svg"));
  }
}

TEST_F(Plotpreview, TheTravelVerdictShowsTheBoxAndTheExitAsTheyAre) {
  // 3 steps/mm: the first Y pulse reaches 1/3 mm. The box's edge, given to
  // seven digits, and the exit point just beyond it are both told as far as
  // it takes to tell them apart.
  write_config("3 1.0 0\n3 1.0 1\n");
  // To four decimals, the edge 0.3333333 and the exit at 1/3 mm would both read 0.3333, and the
  // path would seem to leave at the limit itself.
  const program_run seen = preview("0 0.75 0\n", {"dragon", "--travel", "-1,10,-10,0.3333333"});
  ASSERT_EQ(seen.result.exit_code, 0) << seen.result.err;
  EXPECT_NE(seen.result.out.find("Travel X -1 to 10 mm, Y -10 to 0.3333333 mm: the path leaves "
                                 "it at X 0.0000 mm, Y 0.33333333 mm, 0:00:00 into the run "
                                 "(after 1 pulse).\n"),
            std::string::npos)
      << seen.result.out;
}

TEST_F(Plotpreview, OutputsThatCannotTakeItsWorkEndWithAMessage) {
  // With standard input closed, the calibration must not answer for it.
  write_config(demo_config + std::string(5000, ' ') + "\n0 0.75 0\n");
  struct row {
    const char* what;
    std::string command;  // $P the program
    // An empty text here sets no condition, as ends_with("") is true of any output; err, however,
    // is compared whole.
    std::string out_ends;
    std::string err;
  };
  const row rows[] = {
      {"standard input closed", "\"$P\" dragon <&-",
       "\n\nNo answer: end of input. Program terminated.\n\n", ""},
      {"a report that cannot be written", "echo 0 0.75 0 | \"$P\" dragon > /dev/full", "",
       "plotpreview: cannot write the report to standard output: No space left on device\n"},
      {"a picture into a FIFO that no process reads",
       "mkfifo fifo.svg && echo 0 0.75 0 | timeout 5 \"$P\" dragon --svg fifo.svg", "",
       "plotpreview: cannot write the picture fifo.svg: a FIFO that no process reads\n"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    // Opening a FIFO for writing normally waits for a reader. If the preview waited, timeout would
    // end it after 5 seconds with a status other than 1, and the row would fail instead of
    // hanging.
    const auto result = process_runner::run("/bin/sh", {"-c", r.command},
                                            {{"P", PLOTPREVIEW_PROGRAM}}, {}, work_folder);
    EXPECT_EQ(result.exit_code, 1);
    EXPECT_TRUE(result.out.ends_with(r.out_ends)) << result.out;
    EXPECT_EQ(result.err, r.err);
  }
}

TEST_F(Plotpreview, FiguresBeyondAnyTableStayWholeLines) {
  // 1e300 mm per step: the plotter runs, and the report's millimetres are
  // hundreds of digits long in fixed notation.
  write_config("1 1e300 1\n1 1e300 0\n");
  const program_run seen = preview("5 5e300 0\n", {"dragon"});
  ASSERT_EQ(seen.result.exit_code, 0) << seen.result.err;
  const std::string& out = seen.result.out;
  // One step is 1e300 mm, so the end point is -7 steps on X and 250 on Y, written with an exponent
  // to keep the line short.
  EXPECT_NE(out.find("End point: X -7.0000e+300 mm, Y 2.5000e+302 mm\n"), std::string::npos) << out;
  EXPECT_NE(out.find("Extent: X -1.6300e+302 to 7.4000e+301 mm, Y -7.7000e+301 to 2.9000e+302 mm\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("Path length: 4.0330e+303 mm\n"), std::string::npos) << out;
  // The report's closing line shows that nothing was cut off after the huge figures.
  EXPECT_TRUE(out.ends_with("porttime measures the board's calls, for --call-time)\n")) << out;
}
