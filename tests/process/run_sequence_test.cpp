// The run sequence of a plotter as whole processes: output order, early
// exits, exit status and the port afterwards, with a small test plotter.
#include <filesystem>
#include <string>

#include "central_european_time.h"
#include "pacing_delay.h"
#include "whole_process.h"

namespace {

// Each axis gives steps, millimetres and a direction flag: 200 steps per mm on both, with flag 0
// for X and 1 for Y. Equal axes leave the Y delay unscaled, which total_for_delay relies on.
const std::string config = "200 1.0 0\n200 1.0 1\n";
const std::string dialogue = "Input stepper motor delay (int 400): ";
const std::string config_echo =
    "stepsx mmx dirx:        200     1.000   0\n"
    "stepsy mmy diry:        200     1.000   1\n";
const std::string prompt = "\nStart milling or plotting (Y/n return)? ";
const std::string powered = "00100100";  // X_ON and Y_ON high, all else low

// Piped answers are not echoed, so the text after a prompt follows it directly in the expected
// output. The result fits only a run with the calibration above, since its echo is fixed here;
// rows with other numbers spell theirs out.
std::string echo_for_delay(int delay) {
  return dialogue + "\nTest path, delay " + std::to_string(delay) + "\n" + config_echo + prompt;
}

// The test plotter's walk: 8 X, then 3 Y, then 8 X and 4 Y pulses.
std::string total_for_delay(int delay) {
  // The sum is built by one call of pace per pulse, 8 + 3 + 12 = 23 in all, not by a
  // multiplication, so that rounding builds up as in a running total. One delay serves both axes
  // only while their steps per mm are equal.
  double total = 0.0;
  for (int pulse = 0; pulse < 23; ++pulse) {
    pace(total, delay);
  }
  char line[64];
  std::snprintf(line, sizeof line, "\n%12.5f\n", total);
  return line;
}

// The clock texts are placeholders, so this can be compared only with output that went through
// without_clock.
std::string completed_output(int delay) {
  return echo_for_delay(delay) +
         "Start time: <stamp>\n\n"
         "walked\n"
         "closing\n"
         "Stop time:  <stamp>\n\n"
         "Elapsed clock time: <elapsed>\n" +
         total_for_delay(delay);
}

}  // namespace

using RunSequence = WholeProcess;

TEST_F(RunSequence, ACompletedRunPrintsInOrderAndSwitchesTheDriversOff) {
  write_config(config);
  const program_run r = run(test_plotter_program(), "3\nY\n");
  EXPECT_EQ(r.result.exit_code, 0);
  EXPECT_EQ(r.result.err, "");
  EXPECT_EQ(without_clock(r.result.out), completed_output(3));
  EXPECT_EQ(r.port, "00000000");

  // Power-up first, power-down last, the walk in between.
  ASSERT_GT(r.log.size(), power_up_calls().size() + 10);
  // The size check above guarantees that begin() + 13 exists: it asks for the 13 power-up records,
  // 10 for the power-down and at least one more for the walk.
  EXPECT_EQ(std::vector<std::string>(r.log.begin(), r.log.begin() + 13), power_up_calls());
  const std::vector<std::string> writes = line_writes(r.log);
  EXPECT_EQ(std::vector<std::string>(writes.end() - 10, writes.end()),
            (std::vector<std::string>{"2 0", "5 0", "0 0", "1 0", "2 0", "3 0", "4 0", "5 0", "6 0", "7 0"}));
  const std::vector<logged_segment> segments = logged_segments(r.log);
  ASSERT_EQ(segments.size(), 3U);
  EXPECT_EQ(segments[0].x_pulses, 8);
  EXPECT_EQ(segments[1].y_pulses, 3);
  EXPECT_EQ(segments[1].y_dir, 0);  // towards -Y with dir 1
  // The last segment moves both axes, so its pulses are checked as a sum: 8 on X and 4 on Y make
  // 12.
  EXPECT_EQ(segments[2].x_pulses + segments[2].y_pulses, 12);
}

TEST_F(RunSequence, AnswersThatStartTheRun) {
  write_config(config);
  // Only the first character after any blanks decides, and it must be a capital Y. The last answer
  // has 3 << 20 = 3145728 characters after its Y, which must neither change the output nor stall
  // the run.
  for (const std::string& answer : std::vector<std::string>{"Y", "Yes", "Y2", "\n\n   \nY please", "Y" + std::string(3 << 20, 'x')}) {
    const program_run r = run(test_plotter_program(), "3\n" + answer + "\nnot read\n");
    EXPECT_EQ(without_clock(r.result.out), completed_output(3)) << answer.substr(0, 20);
    EXPECT_EQ(r.port, "00000000");
  }
}

TEST_F(RunSequence, EarlyExitsLeaveTheDriversOnAndWriteNothingMore) {
  struct row {
    const char* name;
    std::string config;  // "" for no file, "/" for a folder of that name
    std::string input;
    std::string output;
  };
  const std::string terminated = "\n\nProgram terminated.\n\n";
  // Where each expected output stops shows when the check is made. A bad file or direction flag
  // ends the run before the first prompt, and an unreadable delay before the settings are echoed;
  // delay range and steps per mm are judged only after a confirming Y. With both flags wrong, dirx
  // is the one named. In the short file the fourth number counts as stepsy, so mmy is the first
  // field missing. In the scaled row Y needs 2000 / 200 = 10 times the delay: 214749 x 10 =
  // 2147490 exceeds 2147483, although 214749 itself is in range.
  for (const row& c : {
           row{"no file", "", "3\nY\n", "File stepcfg2.txt not found.\n"},
           row{"folder", "/", "3\nY\n", "File stepcfg2.txt not found.\n"},
           row{"dirx", "200 1 2 200 1 -1", "3\nY\n", "\n\ndirx not 0 or 1. Program terminated.\n\n"},
           row{"diry", "200 1 1 200 1 2", "3\nY\n", "\n\ndiry not 0 or 1. Program terminated.\n\n"},
           row{"short file", "200 1 0 200", "3\nY\n",
               "\n\nstepcfg2.txt: mmy is missing or not a number. Program terminated.\n\n"},
           row{"text", "200 one 0 200 1 1", "3\nY\n",
               "\n\nstepcfg2.txt: mmx is missing or not a number. Program terminated.\n\n"},
           row{"huge steps", "99999999999 1 0 200 1 1", "3\nY\n",
               "\n\nstepcfg2.txt: stepsx is out of range. Program terminated.\n\n"},
           row{"answer n", config, "3\nn\n", echo_for_delay(3) + terminated},
           row{"answer y", config, "3\ny\n", echo_for_delay(3) + terminated},
           row{"answer x", config, "3\nxY\n", echo_for_delay(3) + terminated},
           row{"no answer", config, "3\n\n  \n", echo_for_delay(3) + terminated},
           row{"not a number", config, "three\nY\n",
               dialogue + "\n\nThe answer is not a number. Program terminated.\n\n"},
           row{"end of input", config, "",
               dialogue + "\n\nNo answer: end of input. Program terminated.\n\n"},
           row{"beyond 32 bits", config, "4294967296\nY\n",
               dialogue + "\n\nThe answer is out of range. Program terminated.\n\n"},
           row{"delay too long", config, "2147484\nY\n",
               echo_for_delay(2147484) +
                   "\n\nStepper motor delay out of range (-2147483 to 2147483 delay units). "
                   "Program terminated.\n\n"},
           row{"scaled delay too long", "2000 1 0 200 1 1", "214749\nY\n",
               dialogue + "\nTest path, delay 214749\n" +
                   "stepsx mmx dirx:       2000     1.000   0\n"
                   "stepsy mmy diry:        200     1.000   1\n" +
                   prompt +
                   "\n\nStepper motor delay scaled for the Y axis out of range "
                   "(-2147483 to 2147483 delay units). Program terminated.\n\n"},
           row{"zero mm", "200 0 0 200 1 1", "3\nY\n",
               dialogue + "\nTest path, delay 3\n" +
                   "stepsx mmx dirx:        200     0.000   0\n"
                   "stepsy mmy diry:        200     1.000   1\n" +
                   prompt +
                   "\n\nSteps per millimetre of X (stepsx / mmx) is not a finite number. "
                   "Program terminated.\n\n"},
           row{"zero Y steps", "200 1 0 0 1 1", "3\nY\n",
               dialogue + "\nTest path, delay 3\n" +
                   "stepsx mmx dirx:        200     1.000   0\n"
                   "stepsy mmy diry:          0     1.000   1\n" +
                   prompt +
                   "\n\nSteps per millimetre of Y is 0, or too small beside X's: the Y delay "
                   "cannot be scaled. Program terminated.\n\n"},
           row{"nan mm", "200 1 0 200 nan 1", "3\nY\n",
               dialogue + "\nTest path, delay 3\n" +
                   "stepsx mmx dirx:        200     1.000   0\n"
                   "stepsy mmy diry:        200       nan   1\n" +
                   prompt +
                   "\n\nSteps per millimetre of Y (stepsy / mmy) is not a finite number. "
                   "Program terminated.\n\n"},
       }) {
    SCOPED_TRACE(c.name);
    // The row before may have left a file, a folder or nothing under this name; remove_all copes
    // with each of them.
    std::filesystem::remove_all(work_folder + "/stepcfg2.txt");
    if (c.config == "/") {
      std::filesystem::create_directory(work_folder + "/stepcfg2.txt");
    } else if (!c.config.empty()) {
      write_config(c.config);
    }
    const program_run r = run(test_plotter_program(), c.input);
    EXPECT_EQ(r.result.exit_code, 0);
    EXPECT_EQ(r.result.err, "");
    // The answer 4294967296 is 2 to the power of 32: cut to 32 bits it would become a delay of 0
    // and the run would start, so its row insists on the refusal text.
    EXPECT_EQ(r.result.out, c.output);
    // Power-up comes before the calibration is read, so even a missing file leaves both drivers
    // on.
    EXPECT_EQ(r.port, powered);
    EXPECT_EQ(r.log, power_up_calls());
  }
}

TEST_F(RunSequence, APathWithoutSegmentsStillCompletesTheRun) {
  // The dragon of order -5 makes no segment; the total prints as zero.
  write_config(config);
  // No line end follows the Y: the end of input completes the answer.
  const program_run r = run(dragonplot_program(), "-5 0.75 3 Y");
  EXPECT_EQ(r.result.exit_code, 0);
  const std::string out = without_clock(r.result.out);
  // Searching for one unbroken text, from the start stamp to the total, shows that the closing
  // line is all that is printed between the two stamps.
  EXPECT_NE(out.find("Start time: <stamp>\n\n       1\n\nStop time:  <stamp>\n\n"
                     "Elapsed clock time: <elapsed>\n\n     0.00000\n"),
            std::string::npos)
      << out;
  // The search above would also accept text after the total; this check does not.
  EXPECT_TRUE(out.ends_with("     0.00000\n"));
  EXPECT_TRUE(logged_segments(r.log).empty());
  EXPECT_EQ(r.port, "00000000");
}

TEST_F(RunSequence, StampsAndElapsedTimeUnderARealTimeZone) {
  // A fake clock that starts at 01:59:59 local time on the night Berlin
  // moves its clocks forward, and advances one second at every reading:
  // the run takes one second and is reported as an hour and a second.
  // Berlin's rules are given in the variable itself, so the test needs no
  // time zone data installed on the machine.
  write_config(config);
  // The expected times allow one clock reading per stamp: the second, a second after 01:59:59, is
  // 03:00:00 local time, and the elapsed time is the difference of the local times, 3601 s.
  // Another reading in between would shift both. The last variable matters only in an
  // AddressSanitizer build, whose runtime otherwise refuses to start when a preloaded library
  // comes before it.
  const program_run r = run(test_plotter_program(), "0\nY\n",
                            {{"TZ", central_european_time},
                             {"LD_PRELOAD", FAKETIME_LIBRARY},
                             {"FAKETIME", "@2026-03-29 01:59:59 i1.0"},
                             {"ASAN_OPTIONS", "verify_asan_link_order=0"}});
  // The raw output is searched, since without_clock would replace the very stamps under test.
  const std::string out = r.result.out;
  EXPECT_NE(out.find("Start time: 2026-03-29 01:59:59\n\n"), std::string::npos) << out;
  EXPECT_NE(out.find("Stop time:  2026-03-29 03:00:00\n\n"
                     "Elapsed clock time:      1 h      0 m    1.000 s ;     3601.000 tot seconds\n"),
            std::string::npos)
      << out;
}
