// gcodeplot stopped and taken up again, as whole processes on the simulated
// board: stopped by an interrupt or killed at chosen calls, resumed from the
// record, the two runs' pulses together are one uninterrupted run's; the
// resumption's refusals leave the port untouched; a start from a line makes
// the run's own pulses from that line on.
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "whole_process.h"

namespace fs = std::filesystem;

namespace {

// 200 steps per millimetre; X_DIR high for -X, Y_DIR high for +Y.
const std::string config = "200 1.0 0\n200 1.0 1\n";

// Straight moves, long arcs (many chords), a dwell, travel and strokes.
const std::string program =
    "G21 G90\n"
    "G1 X6 Y2\n"          // line 2: a straight stroke
    "G2 X2 Y6 R5\n"       // line 3: an arc of many chords
    "G4 P0.05\n"          // line 4: a dwell
    "G0 X-3 Y1\n"         // line 5: travel
    "G3 X1 Y-3 I2 J-2\n"  // line 6: another arc
    "G1 X0 Y0\n";         // line 7

// The run's settings, the same for the stopped run and its resumption: no
// settle waits, so that the many runs stay quick.
const std::vector<std::string> quick_lift = {"--lift", "--lift-down-settle", "0",
                                             "--lift-up-settle", "0"};

// A call of the log, as "LINE LEVEL" for a write, empty for any other.
struct logged_write {
  int line = -1;
  int level = 0;
};
logged_write write_of(const std::string& call) {
  logged_write w;
  std::istringstream words(call);
  std::string name;
  int board = 0;
  int port = 0;
  if (words >> name >> board >> port >> w.line >> w.level && name == "cbDBitOut") {
    return w;
  }
  return {};
}

// The pulses of a log, each as its axis and the level of its direction
// line: 'x' or 'X' (X_DIR low, high), 'y' or 'Y'.
std::string pulses_of(const std::vector<std::string>& log) {
  int level[8] = {};
  std::string pulses;
  for (const std::string& call : log) {
    const logged_write w = write_of(call);
    if (w.line < 0) {
      continue;
    }
    if ((w.line == 0 || w.line == 3) && w.level == 1 && level[w.line] == 0) {
      const bool x = w.line == 0;
      pulses += static_cast<char>((x ? 'x' : 'y') - (level[x ? 1 : 4] == 1 ? 32 : 0));
    }
    level[w.line] = w.level;
  }
  return pulses;
}

// The calls of a log (from 1) at which a pulse's rising edge is written.
std::vector<std::size_t> rising_edge_calls(const std::vector<std::string>& log) {
  std::vector<std::size_t> calls;
  for (std::size_t k = 0; k < log.size(); ++k) {
    const logged_write w = write_of(log[k]);
    if ((w.line == 0 || w.line == 3) && w.level == 1) {
      calls.push_back(k + 1);
    }
  }
  return calls;
}

// The first call (from 1) at or after `from` that writes the line.
std::size_t first_write_of(const std::vector<std::string>& log, int line, std::size_t from) {
  for (std::size_t k = from; k < log.size(); ++k) {
    if (write_of(log[k]).line == line) {
      return k + 1;
    }
  }
  return 0;
}

// The whole file; empty when there is none.
std::string file_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> read_lines(const std::string& path) {
  std::vector<std::string> lines;
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    lines.push_back(line);
  }
  return lines;
}

// The runs a log holds, split where a run declares the library's revision.
std::vector<std::vector<std::string>> runs_of(const std::vector<std::string>& log) {
  std::vector<std::vector<std::string>> runs;
  for (const std::string& call : log) {
    if (call.rfind("cbDeclareRevision", 0) == 0) {
      runs.emplace_back();
    }
    if (!runs.empty()) {
      runs.back().push_back(call);
    }
  }
  return runs;
}

std::vector<std::string> with(std::vector<std::string> words,
                              const std::vector<std::string>& more) {
  words.insert(words.end(), more.begin(), more.end());
  return words;
}

class GcodeplotResume : public WholeProcess {
 protected:
  void SetUp() override {
    WholeProcess::SetUp();
    write_config(config);
    std::ofstream(work_folder + "/part.nc", std::ios::binary) << program;
  }

  // One log for the runs of a case, so that the board folds a killed run's
  // journal into it before the next run's calls.
  std::string shared_log() const { return folder + "/runs.log"; }

  program_run run_logged(const std::string& input, const std::vector<std::string>& args,
                         const std::string& fault = "") const {
    process_runner::environment variables = {{"BOARDSIM_LOG", shared_log()}};
    if (!fault.empty()) {
      variables.emplace_back("BOARDSIM_FAULT", fault);
    }
    return run(program_file("gcodeplot"), input, variables, args);
  }

  // The uninterrupted run's pulses and calls; a planned run's answers are
  // the confirmation alone.
  std::vector<std::string> whole_run(const std::vector<std::string>& settings,
                                     const std::string& answers = "0 Y\n") {
    fs::remove(shared_log());
    const program_run whole = run_logged(answers, with(settings, {"part.nc"}));
    EXPECT_EQ(whole.result.exit_code, 0) << whole.result.out << whole.result.err;
    EXPECT_FALSE(fs::exists(work_folder + "/gcodeplot.resume"))
        << "a completed run leaves no record";
    return read_lines(shared_log());
  }

  std::string record_path() const { return work_folder + "/gcodeplot.resume"; }
};

// The levels a stop leaves: both drivers on, both step lines low, the tool
// up.
void expect_holding(const std::string& port) {
  ASSERT_EQ(port.size(), 8U) << port;
  EXPECT_EQ(port[2], '1') << port;
  EXPECT_EQ(port[5], '1') << port;
  EXPECT_EQ(port[0], '0') << port;
  EXPECT_EQ(port[3], '0') << port;
  EXPECT_EQ(port[7], '0') << port;
}

// A resumption's start-up writes neither driver's on line low before its
// walk's last pulse.
void expect_drivers_kept_on(const std::vector<std::string>& resumed) {
  const std::vector<std::size_t> edges = rising_edge_calls(resumed);
  for (std::size_t k = 0; k < (edges.empty() ? resumed.size() : edges.back()); ++k) {
    const logged_write w = write_of(resumed[k]);
    EXPECT_FALSE((w.line == 2 || w.line == 5) && w.level == 0)
        << "call " << k + 1 << ": " << resumed[k];
  }
}

}  // namespace

TEST_F(GcodeplotResume, AStopAnywhereAndItsResumptionMakeTheUninterruptedRunsPulses) {
  for (const bool lift : {false, true}) {
    SCOPED_TRACE(lift ? "with a lift" : "without a lift");
    const std::vector<std::string> settings = lift ? quick_lift : std::vector<std::string>{};
    const std::vector<std::string> whole = whole_run(settings);
    const std::string expected = pulses_of(whole);
    const std::vector<std::size_t> edges = rising_edge_calls(whole);
    ASSERT_GT(edges.size(), 4000U);
    // The first and the last pulse, the falling edge after one, every
    // stretch of the walk (straight moves and the arcs' chords), a
    // direction write, the write before the dwell and, with a lift, its
    // writes.
    std::vector<std::size_t> calls = {edges.front(), edges.front() + 1, edges.back(),
                                      first_write_of(whole, 1, edges.front())};
    for (int part = 1; part < 12; ++part) {
      calls.push_back(edges[edges.size() * part / 12]);
    }
    if (lift) {
      calls.push_back(first_write_of(whole, 7, 14));
      calls.push_back(first_write_of(whole, 7, first_write_of(whole, 7, 14)));
    }
    for (const std::size_t call : calls) {
      SCOPED_TRACE("interrupt at call " + std::to_string(call));
      fs::remove(shared_log());
      const program_run stopped =
          run_logged("0 Y\n", with(settings, {"part.nc"}), "interrupt:" + std::to_string(call));
      if (call == edges.back()) {  // nothing is left to stop: the run is complete
        EXPECT_EQ(stopped.result.exit_code, 0) << stopped.result.out << stopped.result.err;
        EXPECT_EQ(pulses_of(read_lines(shared_log())), expected);
        EXPECT_FALSE(fs::exists(record_path()));
        continue;
      }
      ASSERT_EQ(stopped.result.exit_code, 4) << stopped.result.out << stopped.result.err;
      EXPECT_NE(stopped.result.out.find("To go on: gcodeplot --resume gcodeplot.resume\n"),
                std::string::npos)
          << stopped.result.out;
      expect_holding(stopped.port);
      const program_run resumed = run_logged("Y\n", with(settings, {"--resume"}));
      ASSERT_EQ(resumed.result.exit_code, 0) << resumed.result.out << resumed.result.err;
      EXPECT_EQ(resumed.port, "00000000");
      const auto runs = runs_of(read_lines(shared_log()));
      ASSERT_EQ(runs.size(), 2U);
      EXPECT_EQ(pulses_of(runs[0]) + pulses_of(runs[1]), expected);
      EXPECT_FALSE(fs::exists(record_path()));
      expect_drivers_kept_on(runs[1]);
    }
  }
}

TEST_F(GcodeplotResume, ARunStoppedTwiceAndResumedTwiceMakesTheSamePulses) {
  const std::string expected = pulses_of(whole_run(quick_lift));
  fs::remove(shared_log());
  ASSERT_EQ(run_logged("0 Y\n", with(quick_lift, {"part.nc"}), "interrupt:1500").result.exit_code,
            4);
  const program_run again = run_logged("Y\n", with(quick_lift, {"--resume"}), "interrupt:3000");
  ASSERT_EQ(again.result.exit_code, 4) << again.result.out;
  expect_holding(again.port);
  const program_run last = run_logged("Y\n", with(quick_lift, {"--resume"}));
  ASSERT_EQ(last.result.exit_code, 0) << last.result.out << last.result.err;
  const auto runs = runs_of(read_lines(shared_log()));
  ASSERT_EQ(runs.size(), 3U);
  EXPECT_EQ(pulses_of(runs[0]) + pulses_of(runs[1]) + pulses_of(runs[2]), expected);
}

TEST_F(GcodeplotResume, AfterAKillTheResumptionGoesOnExactlyOrSaysOneStepMayBeRepeated) {
  const std::vector<std::string> whole = whole_run(quick_lift);
  const std::string expected = pulses_of(whole);
  const std::vector<std::size_t> edges = rising_edge_calls(whole);
  struct row {
    std::size_t call;
    bool within_a_pulse;  // the kill falls between the pulse's two writes
  };
  const std::size_t middle = edges[edges.size() / 2];
  const row rows[] = {{edges.front(), true},
                      {edges.front() + 1, false},
                      {middle, true},
                      {middle + 1, false},
                      {edges[edges.size() / 5], true},
                      {edges.back() + 1, false},
                      {first_write_of(whole, 1, middle), false},
                      {first_write_of(whole, 7, 14), false}};
  for (const row& r : rows) {
    SCOPED_TRACE("kill at call " + std::to_string(r.call));
    fs::remove(shared_log());
    const program_run killed =
        run_logged("0 Y\n", with(quick_lift, {"part.nc"}), "kill:" + std::to_string(r.call));
    ASSERT_EQ(killed.result.signal, SIGKILL) << killed.result.out;
    const program_run resumed = run_logged("Y\n", with(quick_lift, {"--resume"}));
    ASSERT_EQ(resumed.result.exit_code, 0) << resumed.result.out << resumed.result.err;
    EXPECT_NE(resumed.result.out.find("killed, or a crash"), std::string::npos)
        << resumed.result.out;
    const bool said = resumed.result.out.find("One step may be repeated") != std::string::npos;
    EXPECT_EQ(said, r.within_a_pulse) << resumed.result.out;
    const auto runs = runs_of(read_lines(shared_log()));
    ASSERT_EQ(runs.size(), 2U);
    const std::string before = pulses_of(runs[0]);
    std::string after = pulses_of(runs[1]);
    if (r.within_a_pulse) {
      ASSERT_FALSE(after.empty());
      EXPECT_EQ(after.front(), before.back()) << "the pulse repeated is the one the kill fell in";
      after.erase(0, 1);
    }
    EXPECT_EQ(before + after, expected);
    EXPECT_EQ(resumed.port, "00000000");
  }
}

TEST_F(GcodeplotResume, AStopInADwellOrAtAProgramStopIsTakenThereAndTheWaitMadeAgain) {
  for (const char* where : {"dwell", "program stop"}) {
    SCOPED_TRACE(where);
    fs::remove(shared_log());
    const bool at_the_stop = std::string(where) == "program stop";
    std::ofstream(work_folder + "/wait.nc", std::ios::binary)
        << (at_the_stop ? "G1 X1 Y0.5\nG1 X2\nM0\nG1 X0 Y0\n"
                        : "G1 X1 Y0.5\nG4 P3\nG1 X2\nG1 X0 Y0\n");
    process_runner::child child = process_runner::start(
        program_file("gcodeplot"), {"wait.nc"},
        {{"BOARDSIM_DIR", board_folder}, {"BOARDSIM_LOG", shared_log()}}, "", work_folder);
    child.send("0 Y\n");
    ASSERT_TRUE(child.read_until(at_the_stop ? "Press Enter to go on: " : "Resume record:"));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // into the dwell
    child.signal(SIGINT);
    const process_runner::result stopped = child.finish();
    ASSERT_EQ(stopped.exit_code, 4) << stopped.out << stopped.err;
    EXPECT_NE(
        stopped.out.find(at_the_stop ? "Stopped at line 3, move 2" : "Stopped at line 2, move 1"),
        std::string::npos)
        << stopped.out;
    const program_run resumed = run_logged("Y\n\n", {"--resume"});
    ASSERT_EQ(resumed.result.exit_code, 0) << resumed.result.out << resumed.result.err;
    EXPECT_EQ(resumed.result.out.find("Program stop (M0)") != std::string::npos, at_the_stop)
        << "the stop is made again";
    const auto runs = runs_of(read_lines(shared_log()));
    ASSERT_EQ(runs.size(), 2U);
    // 200 steps/mm: X 200 and Y 100 pulses to (1, 0.5), X 200 more, then back.
    EXPECT_EQ(pulses_of(runs[0]).size(), at_the_stop ? 500U : 300U)
        << "stopped before the next move";
    const std::string all = pulses_of(runs[0]) + pulses_of(runs[1]);
    EXPECT_EQ(std::count(all.begin(), all.end(), 'x'), 400);
    EXPECT_EQ(std::count(all.begin(), all.end(), 'X'), 400);
    EXPECT_EQ(std::count(all.begin(), all.end(), 'Y'), 100);
    EXPECT_EQ(std::count(all.begin(), all.end(), 'y'), 100);
  }
}

TEST_F(GcodeplotResume, AChangedProgramCalibrationOrSettingIsRefusedWithThePortUntouched) {
  fs::remove(shared_log());
  ASSERT_EQ(run_logged("0 Y\n", with(quick_lift, {"part.nc"}), "interrupt:2000").result.exit_code,
            4);
  const std::string record = file_text(record_path());
  struct row {
    const char* what;
    std::string program_text;  // the program's bytes at the resumption
    std::string calibration;
    std::vector<std::string> settings;
    const char* err;  // a part of the message
  };
  const row rows[] = {
      {"one byte of the program", program + " ", config, quick_lift,
       "has changed since the run stopped"},
      {"the calibration", program, "200 1.0 0\n200 1.0 0\n", quick_lift,
       "the calibration stepcfg2.txt differs"},
      {"a setting",
       program,
       config,
       {"--lift", "--lift-down-settle", "0.1", "--lift-up-settle", "0"},
       "lift_down_settle"},
      {"the lift", program, config, {}, "lift is false now"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    std::ofstream(work_folder + "/part.nc", std::ios::binary) << r.program_text;
    write_config(r.calibration);
    write_port("00101101");
    fs::remove(shared_log());
    const program_run refused = run_logged("Y\n", with(r.settings, {"--resume"}));
    EXPECT_EQ(refused.result.exit_code, 1);
    EXPECT_NE(refused.result.err.find(r.err), std::string::npos) << refused.result.err;
    EXPECT_NE(refused.result.err.find("the port was not touched"), std::string::npos);
    EXPECT_FALSE(fs::exists(shared_log())) << "no board call at all";
    EXPECT_EQ(refused.port, "00101101");
    EXPECT_EQ(file_text(record_path()), record) << "the record is kept";
  }
}

// The record, its slots and its new text replace only what a run of its own
// left there: a record named after the program, or after a file of the
// operator's, is refused before the port is touched, the file kept.
TEST_F(GcodeplotResume, ARecordThatWouldReplaceAFileNotItsOwnIsRefusedAndTheFileKept) {
  struct row {
    const char* what;
    std::vector<std::string> args;
    std::string file;  // the file that stays as it was, under the work folder
    const char* err;
  };
  std::ofstream(work_folder + "/notes.txt", std::ios::binary) << "my notes\n";
  std::ofstream(work_folder + "/fresh.resume.pulse", std::ios::binary) << "my notes\n";
  std::ofstream(work_folder + "/gcodeplot.resume.new", std::ios::binary) << "my notes\n";
  fs::create_directory(work_folder + "/folder");
  const row rows[] = {
      {"the program itself", {"--record", "part.nc", "part.nc"}, "part.nc",
       "part.nc: not a resume record; the run's record would replace it"},
      {"the calibration", {"--record", "stepcfg2.txt", "part.nc"}, "stepcfg2.txt",
       "stepcfg2.txt: not a resume record"},
      {"a file of the operator's", {"--record", "notes.txt", "part.nc"}, "notes.txt",
       "notes.txt: not a resume record"},
      {"a file of the operator's in the slots' place", {"--record", "fresh.resume", "part.nc"},
       "fresh.resume.pulse", "fresh.resume.pulse: not the pulse slots of a resume record"},
      {"a folder", {"--record", "folder", "part.nc"}, "part.nc", "folder: not a regular file"},
      {"a new text that is not a record's", {"part.nc"}, "gcodeplot.resume.new",
       "gcodeplot.resume.new: not a resume record being written"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    const std::string before = file_text(work_folder + "/" + r.file);
    write_port("00101101");
    fs::remove(shared_log());
    const program_run refused = run_logged("0 Y\n", r.args);
    EXPECT_EQ(refused.result.exit_code, 1);
    EXPECT_NE(refused.result.err.find(r.err), std::string::npos) << refused.result.err;
    EXPECT_FALSE(fs::exists(shared_log())) << "no board call at all";
    EXPECT_EQ(refused.port, "00101101");
    EXPECT_EQ(file_text(work_folder + "/" + r.file), before);
  }
  // A resumption whose slots' name is taken by another file is refused too.
  fs::remove(work_folder + "/gcodeplot.resume.new");
  ASSERT_EQ(run_logged("0 Y\n", {"part.nc"}, "interrupt:2000").result.exit_code, 4);
  std::ofstream(work_folder + "/gcodeplot.resume.pulse", std::ios::binary) << "my notes\n";
  const program_run refused = run_logged("Y\n", {"--resume"});
  EXPECT_EQ(refused.result.exit_code, 1);
  EXPECT_NE(refused.result.err.find("gcodeplot.resume.pulse: not the pulse slots"),
            std::string::npos)
      << refused.result.err;
  // A stopped run's record and slots are the run's own: a new run replaces them.
  fs::remove(work_folder + "/gcodeplot.resume.pulse");
  ASSERT_EQ(run_logged("0 Y\n", {"part.nc"}, "interrupt:2000").result.exit_code, 4);
  EXPECT_EQ(run_logged("0 Y\n", {"part.nc"}).result.exit_code, 0);
  EXPECT_FALSE(fs::exists(record_path()));
}

TEST_F(GcodeplotResume, FromALineTheRunMakesTheUninterruptedRunsPulsesFromThatLineOn) {
  for (const bool lift : {false, true}) {
    SCOPED_TRACE(lift ? "with a lift" : "without a lift");
    const std::vector<std::string> settings = lift ? quick_lift : std::vector<std::string>{};
    const std::string expected = pulses_of(whole_run(settings));
    fs::remove(shared_log());
    // Line 5 starts where line 3's arc ends, at X 2 Y 6: 400 and 1200 steps.
    const program_run from = run_logged("0 Y\n", with(settings, {"--from-line", "5", "part.nc"}));
    ASSERT_EQ(from.result.exit_code, 0) << from.result.out << from.result.err;
    EXPECT_NE(
        from.result.out.find(lift ? "with the tool up" : "drawing (the table has no tool lift)"),
        std::string::npos)
        << from.result.out;
    const std::vector<std::string> log = read_lines(shared_log());
    const std::string made = pulses_of(log);
    const std::size_t travel = 400 + 1200;
    ASSERT_GT(made.size(), travel);
    const std::string tail = made.substr(travel);
    ASSERT_LT(tail.size(), expected.size());
    EXPECT_EQ(made.substr(0, travel).find_first_not_of("xY"), std::string::npos) << "to +X, +Y";
    EXPECT_EQ(expected.substr(expected.size() - tail.size()), tail);
    // The uninterrupted run is at X 2 Y 6 where the tail begins.
    const std::string head = expected.substr(0, expected.size() - tail.size());
    EXPECT_EQ(std::count(head.begin(), head.end(), 'x') - std::count(head.begin(), head.end(), 'X'),
              400);
    EXPECT_EQ(std::count(head.begin(), head.end(), 'Y') - std::count(head.begin(), head.end(), 'y'),
              1200);
    // A start from a line stopped and resumed goes on with the same pulses.
    fs::remove(shared_log());
    ASSERT_EQ(run_logged("0 Y\n", with(settings, {"--from-line", "5", "part.nc"}), "interrupt:1200")
                  .result.exit_code,
              4);
    ASSERT_EQ(run_logged("Y\n", with(settings, {"--resume"})).result.exit_code, 0);
    const auto runs = runs_of(read_lines(shared_log()));
    ASSERT_EQ(runs.size(), 2U);
    EXPECT_EQ(pulses_of(runs[0]) + pulses_of(runs[1]), made);
    if (lift) {  // the tool is up for the whole travel
      int pulses = 0;
      for (const std::string& call : log) {
        const logged_write w = write_of(call);
        if (w.line == 7 && w.level == 1) {
          EXPECT_GE(pulses, static_cast<int>(travel)) << "the tool went down during the travel";
          break;
        }
        pulses += (w.line == 0 || w.line == 3) && w.level == 1 ? 1 : 0;
      }
    }
  }
}

TEST_F(GcodeplotResume, ThePreviewOfAResumptionShowsTheRestOfTheDrawing) {
  fs::remove(shared_log());
  ASSERT_EQ(run_logged("0 Y\n", {"part.nc"}, "interrupt:3000").result.exit_code, 4);
  const program_run previewed = run(program_file("plotpreview"), "", {}, {"gcode", "--resume"});
  ASSERT_EQ(previewed.result.exit_code, 0) << previewed.result.out << previewed.result.err;
  EXPECT_TRUE(previewed.log.empty());
  const program_run resumed = run_logged("Y\n", {"--resume"});
  ASSERT_EQ(resumed.result.exit_code, 0) << resumed.result.err;
  const std::string rest = pulses_of(runs_of(read_lines(shared_log()))[1]);
  const auto count = [&](char c) {
    return std::to_string(std::count(rest.begin(), rest.end(), c));
  };
  // X_DIR high is -X here, Y_DIR high +Y.
  EXPECT_NE(previewed.result.out.find("X pulses: " + count('x') + " towards +, " + count('X') +
                                      " towards -\n"),
            std::string::npos)
      << previewed.result.out;
  EXPECT_NE(previewed.result.out.find("Y pulses: " + count('Y') + " towards +, " + count('y') +
                                      " towards -\n"),
            std::string::npos)
      << previewed.result.out;
}

TEST_F(GcodeplotResume, AnInterruptAtAQuestionIsAStopBeforeAnythingMoved) {
  struct row {
    const char* what;
    bool resuming;
    const char* prompt;
  };
  for (const row& r : {row{"the delay", false, "Input stepper motor delay (int 400): "},
                       row{"a resumption's confirmation", true, "(Y/n return)? "}}) {
    SCOPED_TRACE(r.what);
    fs::remove(shared_log());
    fs::remove(record_path());
    if (r.resuming) {
      ASSERT_EQ(run_logged("0 Y\n", {"part.nc"}, "interrupt:3000").result.exit_code, 4);
    }
    const std::string record_before = file_text(record_path());
    process_runner::child child = process_runner::start(
        program_file("gcodeplot"), {r.resuming ? "--resume" : "part.nc"},
        {{"BOARDSIM_DIR", board_folder}, {"BOARDSIM_LOG", shared_log()}}, "", work_folder);
    ASSERT_TRUE(child.read_until(r.prompt));
    child.signal(SIGINT);
    const process_runner::result stopped = child.finish();
    EXPECT_EQ(stopped.exit_code, 4) << stopped.out << stopped.err;
    EXPECT_NE(stopped.out.find("Stopped before anything moved; the motor drivers are on"),
              std::string::npos)
        << stopped.out;
    const auto runs = runs_of(read_lines(shared_log()));
    ASSERT_FALSE(runs.empty());
    EXPECT_EQ(pulses_of(runs.back()), "");
    expect_drivers_kept_on(r.resuming ? runs.back() : std::vector<std::string>{});
    EXPECT_EQ(file_text(record_path()), record_before) << "the record is as it was";
  }
}

// A record left running by a kill is taken from its slots only while the
// system that kept them runs: after a restart (a power cut) they may be
// old; without its slots the point reached is not known at all. Either
// way the resumption sends the operator to --from-line.
TEST_F(GcodeplotResume, ARunKilledIsNotResumedWithoutItsSlotsOrAfterTheSystemStartedAgain) {
  struct row {
    const char* what;
    void (*spoil)(const std::string& record_path);
    const char* err;
  };
  const row rows[] = {
      {"the system started again",
       [](const std::string& record_path) {
         std::string record = file_text(record_path);
         const std::size_t boot = record.find("\nboot = ");
         ASSERT_NE(boot, std::string::npos) << record;
         record.replace(boot, record.find('\n', boot + 1) - boot, "\nboot = 1000");
         std::ofstream(record_path, std::ios::binary) << record;
       },
       "has been started again"},
      {"the slots gone", [](const std::string& record_path) { fs::remove(record_path + ".pulse"); },
       "are missing or not this run's, so where the tool stopped is not known"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    fs::remove(shared_log());
    ASSERT_EQ(run_logged("0 Y\n", {"part.nc"}, "kill:3000").result.signal, SIGKILL);
    r.spoil(record_path());
    write_port("00101101");
    fs::remove(shared_log());
    const program_run refused = run_logged("Y\n", {"--resume"});
    EXPECT_EQ(refused.result.exit_code, 1);
    EXPECT_NE(refused.result.err.find(r.err), std::string::npos) << refused.result.err;
    EXPECT_NE(refused.result.err.find("gcodeplot --from-line N "), std::string::npos);
    EXPECT_FALSE(fs::exists(shared_log())) << "no board call at all";
    EXPECT_EQ(refused.port, "00101101");
  }
}

namespace {

// The gaps between a trace's rising edges of both step lines, in seconds;
// an X and a Y pulse of one iteration, a few calls apart, count as one.
std::vector<double> step_gaps(const std::string& trace) {
  std::vector<std::int64_t> times;
  std::map<char, trace_wire_changes> wires = trace_changes(trace);
  for (const char wire : {'!', '$'}) {  // lines 0 and 3, X_STEP and Y_STEP
    for (const auto& [at, level] : wires[wire]) {
      if (level == 1) {
        times.push_back(at);
      }
    }
  }
  std::sort(times.begin(), times.end());
  std::vector<double> gaps;
  constexpr std::int64_t one_iteration_ns = 20'000;
  for (std::size_t k = 1; k < times.size(); ++k) {
    if (times[k] - times[k - 1] > one_iteration_ns) {
      gaps.push_back(static_cast<double>(times[k] - times[k - 1]) * 1e-9);
    }
  }
  return gaps;
}

// The number in a text after the first place that `after` names: after it,
// or in the parentheses that follow it ("0:00:02 (1.681 s)").
double number_after(const std::string& text, const std::string& after) {
  const std::size_t at = text.find(after);
  if (at == std::string::npos) {
    ADD_FAILURE() << "no \"" << after << "\" in " << text;
    return 0.0;
  }
  std::size_t from = at + after.size();
  const std::size_t bracket = text.rfind('(', from);
  if (bracket != std::string::npos && bracket > text.rfind('\n', from)) {
    from = bracket + 1;  // the seconds in the parentheses before it
  }
  return std::stod(text.substr(from + text.substr(from).find_first_of("0123456789")));
}

double median_of(std::vector<double> values) {
  std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
  return values[values.size() / 2];
}

}  // namespace

TEST_F(GcodeplotResume, APlannedRunStopsByBrakingAlongItsPathAndGoesOnFromRest) {
  const std::vector<std::string> planned =
      with(quick_lift, {"--acceleration-x", "400", "--acceleration-y", "300"});
  const std::vector<std::string> whole = whole_run(planned, "Y\n");
  const double whole_planned_s =
      number_after(run_logged("Y\n", with(planned, {"part.nc"})).result.out, "\nPlanned duration:");
  const std::string expected = pulses_of(whole);
  const std::vector<std::size_t> edges = rising_edge_calls(whole);
  // In the first stroke, and within the first arc's chords.
  for (const std::size_t edge : {edges.size() / 10, edges.size() * 3 / 10}) {
    SCOPED_TRACE("interrupt at pulse " + std::to_string(edge + 1));
    fs::remove(shared_log());
    const program_run stopped =
        run(program_file("gcodeplot"), "Y\n",
            {{"BOARDSIM_LOG", shared_log()},
             {"BOARDSIM_VCD", folder + "/stopped.vcd"},
             {"BOARDSIM_FAULT", "interrupt:" + std::to_string(edges[edge])}},
            with(planned, {"part.nc"}));
    ASSERT_EQ(stopped.result.exit_code, 4) << stopped.result.out << stopped.result.err;
    expect_holding(stopped.port);
    // The preview of the rest gives the duration the resumption plans.
    const program_run previewed =
        run(program_file("plotpreview"), "", {}, with({"gcode", "--resume"}, planned));
    ASSERT_EQ(previewed.result.exit_code, 0) << previewed.result.err;
    const program_run resumed =
        run(program_file("gcodeplot"), "Y\n",
            {{"BOARDSIM_LOG", shared_log()}, {"BOARDSIM_VCD", folder + "/resumed.vcd"}},
            with(planned, {"--resume"}));
    ASSERT_EQ(resumed.result.exit_code, 0) << resumed.result.out << resumed.result.err;
    const double rest_s = number_after(previewed.result.out, "exact from the plan");
    EXPECT_GT(rest_s, 0.1);
    EXPECT_LT(rest_s, whole_planned_s);
    EXPECT_NEAR(number_after(resumed.result.out, "\nPlanned duration:"), rest_s, 0.0005);
    const auto runs = runs_of(read_lines(shared_log()));
    ASSERT_EQ(runs.size(), 2U);
    EXPECT_EQ(pulses_of(runs[0]) + pulses_of(runs[1]), expected);
    // The hold goes on past the interrupt, braking to rest: at 20 mm/s and
    // 300 mm/s² or more the tool needs up to 0.67 mm, 133 steps.
    EXPECT_GT(pulses_of(runs[0]).size(), edge + 1 + 20);

    // The stopped run's last pulses, and the resumption's first, come far
    // slower than its cruise.
    const std::vector<double> braking = step_gaps(file_text(folder + "/stopped.vcd"));
    const std::vector<double> starting = step_gaps(file_text(folder + "/resumed.vcd"));
    ASSERT_GT(braking.size(), 100U);
    ASSERT_GT(starting.size(), 100U);
    EXPECT_GT(braking.back(), 4.0 * median_of(braking));
    EXPECT_GT(starting.front(), 4.0 * median_of(starting));
  }
}
