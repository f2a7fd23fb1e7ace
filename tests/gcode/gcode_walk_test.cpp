// gcodeplot's walk: end points, chords, dwells, the step range, rapid moves, progress, circles.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "gcode_path.h"
#include "gcode_reader.h"
#include "recording_output.h"

namespace {

// Zero delays make pacing add nothing to the total, so these tests look at positions and calls
// alone.
motion_state calibration(double kx, double ky, int dir_x, int dir_y) {
  motion_state motion;
  motion.kx = kx;
  motion.ky = ky;
  motion.dir_x = dir_x;
  motion.dir_y = dir_y;
  motion.delay_x = 0;
  motion.delay_y = 0;
  return motion;
}

// A whole walk of the program through a fresh output, from the origin.
template <typename Output = recording_output>
struct walked {
  Output out;
  gcode_walk_state walk;

  walked(const gcode_program& program, motion_state& motion) {
    // The levels must be copied before the walk: the recorder counts a pulse as +1 when the
    // written level equals its own dir value, so a mismatch would mirror the replayed path.
    out.dir_x = motion.dir_x;
    out.dir_y = motion.dir_y;
    gcode_walk_through(out, program, walk, motion);
  }
};

gcode_program program_of(const char* text) {
  gcode_reading reading = read_gcode_text(text, "p.nc");
  // The expectation is not fatal: a text that is refused marks the test as failed, but its program
  // is still returned and walked.
  EXPECT_EQ(reading.error, "");
  return std::move(reading.program);
}

}  // namespace

TEST(GcodeWalk, TheToolEndsOnTheProgramsEndAndPassesEveryMovesEnd) {
  struct row {
    const char* text;
    double end_x, end_y;  // the program's end point on the table, mm
  };
  for (const row& c : {
           row{"G1 X10 Y5\nX-3.33 Y7.777\nG0 X0.0001 Y-12.5\n", 0.0001, -12.5},
           row{"G1 X10\nG3 X0 Y10 I-10 J0\nG2 X10 Y0 I0 J-10\n", 10, 0},
           row{"G1 X10\nG2 X0 Y10 R10\nG3 X-10 Y0 R-10\n", -10, 0},
           row{"G1 X5\nG2 I-5\nG3 J3.3\n", 5, 0},  // full circles both ways
           row{"G91 G1 X1.01 Y0.99\nX1.01 Y0.99\nG2 X2 Y0 I1 J0\nG90 G1 X0\n", 0, 1.98},
           row{"G20 G1 X1 Y1\nG3 X0 Y2 I-1\nG21 G1 X3\n", 3, 50.8},
           row{"G1 X10 Y10\nG92 X0 Y0\nG1 X5 Y-5\nG92 X100\nG2 X90 Y-5 I-5\n", 5, 5},
           row{"T1 M6 S1000 M3\nG0 Z5\nG0 X1 Y1\nG1 Z-1 F100\nG1 X7.3 Y2.2 F50\nM5\nG0 Z5\nM30\n",
               7.3, 2.2},
       }) {
    for (const motion_state& calibrated :
         {calibration(80, 80, 1, 0), calibration(3.3, 17.1, 0, 1), calibration(0, -25, 0, 1)}) {
      SCOPED_TRACE(testing::Message() << c.text << "at " << calibrated.kx << ", " << calibrated.ky
                                      << " steps per mm");
      const gcode_program program = program_of(c.text);
      motion_state motion = calibrated;
      const auto [out, walk] = walked<>(program, motion);

      const whole_steps end = nearest_steps(c.end_x, c.end_y, motion.kx, motion.ky);
      EXPECT_EQ((whole_steps{out.x, out.y}), end);
      EXPECT_EQ(motion.pos_x, static_cast<double>(end.x));
      EXPECT_EQ(motion.pos_y, static_cast<double>(end.y));
      for (const gcode_move& move : program.moves) {
        const whole_steps at = nearest_steps(move.x, move.y, motion.kx, motion.ky);
        EXPECT_TRUE(out.visited.contains({at.x, at.y})) << "line " << move.line;
      }
    }
  }
}

TEST(GcodeWalk, ArcsAreDrawnAsChordsAndDwellsGoToTheOutput) {
  const gcode_program program = program_of("G1 X10\nG4 P1.5\nG3 I-10\nG4 P0\n");
  motion_state motion = calibration(80, 80, 0, 0);
  const auto [out, walk] = walked<>(program, motion);
  // The circle's radius is 10 mm. With 71 chords the middle of a chord lies 10 * (1 - cos(pi /
  // 71)) = 0.0098 mm inside it; 70 chords would give 0.0101, above the 0.01 mm that the tolerance
  // below also uses.
  EXPECT_EQ(out.segments, 1 + 71);  // the line, then the circle's chords
  EXPECT_EQ(out.dwelt, 1.5);
  // The dwell must come directly before the circle's first segment, not merely somewhere in the
  // run.
  EXPECT_NE(out.calls.find("w1.500000 S"), std::string::npos);
  EXPECT_EQ(walk.next, program.moves.size());
  // Round the circle, each chord's end within a step of the circle.
  EXPECT_GT(out.visited.size(), static_cast<std::size_t>(2 * 3.14159 * 800 * 0.9));
  for (const auto& [x, y] : out.visited) {
    if (y != 0) {  // off the line to the circle
      // 0.01 mm is 0.8 steps at 80 steps per mm; the other 1.5 allow for moving in whole steps of
      // one axis at a time.
      EXPECT_NEAR(std::hypot(x, y), 800.0, 0.01 * 80 + 1.5) << x << ", " << y;
    }
  }

  // An axis of 0 steps per millimetre stands still; the other's steps cut
  // the chords.
  motion = calibration(0, 80, 0, 0);
  const recording_output still_x = walked<>(program, motion).out;
  EXPECT_EQ(still_x.segments, 1 + 71);
  EXPECT_EQ(still_x.x, 0);
}

TEST(GcodeWalk, TheStepRangeCheckNamesTheFirstLineBeyondIt) {
  struct row {
    const char* text;
    double kx;
    std::int32_t line;  // 0: accepted
  };
  // The bound is the 32-bit range of steps. An arc is judged by the part it sweeps: at 1500 steps
  // per mm the limit is about 1431655 mm, so a full circle reaching 3e6 mm is refused, while a
  // short arc of a huge circle passes although its centre is far outside.
  for (const row& c : {
           row{"G1 X10\nX26843545.5\nX0\n", 80, 0},      // 2147483640 steps: inside
           row{"G1 X10\nX26843546\nX1000000000\n", 80, 2},      // 2147483680 steps
           row{"G1 Y-26843546\n", 80, 1},
           row{"G1 X1000000\nG2 I1000000\n", 1500, 2},  // the circle reaches 3e6 mm
           row{"G1 X1000000\nG2 X999999.5 Y-1000 I-1000000\n", 1500, 0},
           row{"G1 X-1\nG2 X1 R100000000\n", 1000, 0},   // a short arc of a huge circle
           row{"G1 X-1\nG2 X1 R-100000000\n", 1000, 2},  // the long way round it
       }) {
    SCOPED_TRACE(c.text);
    const gcode_step_refusal refusal = check_gcode_steps(program_of(c.text), c.kx, c.kx);
    EXPECT_EQ(refusal.line, c.line);
  }
}

namespace {

// Writes "R" for each rapid move's segment, "-" for the others'.
struct kind_output : recording_output {
  bool rapid = false;
  std::string kinds;
  // The plain recorder has no such member and is walked too, so this call is optional for an
  // output. It has to come before the move's segments, which read the flag.
  void move_begins(const gcode_move& move) { rapid = move.kind == gcode_move_kind::rapid; }
  void segment_begins() {
    // The base version must still run, or the segment count used in the expected text would stay
    // 0.
    recording_output::segment_begins();
    kinds += rapid ? 'R' : '-';
  }
};

}  // namespace

TEST(GcodeWalk, AnOutputMayLearnWhichSegmentsAreRapid) {
  const gcode_program program = program_of("G0 X1\nG1 X2\nG0 Y1\nG4 P1\nG2 X2 Y-1 J-1\nG0 X0 Y0\n");
  motion_state motion = calibration(1, 1, 0, 0);
  const kind_output out = walked<kind_output>(program, motion).out;
  // Four segments are straight moves, three of them rapid; the rest are the arc's chords, whose
  // number is not fixed here. The dwell makes none.
  EXPECT_EQ(out.kinds, "R-R" + std::string(static_cast<std::size_t>(out.segments - 4), '-') + "R");
}

namespace {

struct printing_output : recording_output {
  static constexpr bool on_the_table = true;
};

}  // namespace

TEST(GcodeWalk, ProgressEveryHundredMovesAndAClosingLine) {
  std::string text = "G1\n";
  for (int k = 1; k <= 250; ++k) {
    text += "X" + std::to_string(k % 2 == 0 ? 0.5 * k : 0.0) + " Y" + std::to_string(0.25 * k) + "\n";
  }
  text += "G4 P1\n";
  gcode_path path;
  path.file_name = "p.nc";
  path.program = program_of(text.c_str());
  motion_state motion = calibration(80, 40, 0, 0);
  printing_output out;
  testing::internal::CaptureStdout();
  // The walk state is the path's own, because the closing line is made from the path afterwards.
  gcode_walk_through(out, path.program, path.walk, motion);
  gcode_closing(path, motion);
  const std::string printed = testing::internal::GetCapturedStdout();
  // Before moves 0, 100 and 200: the move's line and where the tool stands.
  EXPECT_EQ(printed,
            "move        0  line        2  x:      0.000 mm  y:      0.000 mm\n"
            "move      100  line      102  x:     50.000 mm  y:     25.000 mm\n"
            "move      200  line      202  x:    100.000 mm  y:     50.000 mm\n"
            "250 moves made; the tool stands at x: 125.000 mm  y: 62.500 mm\n\n");
}

namespace {

// A number with three decimals, as a CAM program writes it.
std::string three_decimals(int thousandths) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", thousandths / 1000.0);
  return text;
}

}  // namespace

// A full circle whose end is reached through G92 offsets or incremental
// sums lands a rounding off its start: it is still a full turn, with the
// pulses of the same circle written plainly (no end point).
TEST(GcodeWalk, AFullCircleThroughOffsetsOrSumsDrawsTheWholeCircle) {
  const motion_state origin = calibration(80, 80, 0, 0);
  std::uint32_t seed = 12345;
  const auto next = [&seed](int range) {
    seed = seed * 1103515245U + 12345U;
    return static_cast<int>((seed >> 8) % static_cast<std::uint32_t>(range)) - range / 2;
  };
  for (int k = 0; k < 200; ++k) {
    const std::string a = three_decimals(next(20000));
    const std::string b = three_decimals(next(20000));
    const std::string c = three_decimals(next(20000));
    const std::string d = three_decimals(next(20000));
    const std::string centre = " I" + three_decimals(next(8000) + 1) + " J" + three_decimals(next(8000));
    const std::string start = "G1 X" + a + " Y" + b + "\n";
    const std::string after_offset = start + "G92 X" + c + " Y" + d + "\n";
    const std::string sums = "G91 G1 X" + a + " Y" + b + "\nX" + c + " Y" + d + "\n";
    const std::string sum_x = three_decimals(std::lround(std::stod(a) * 1000) + std::lround(std::stod(c) * 1000));
    const std::string sum_y = three_decimals(std::lround(std::stod(b) * 1000) + std::lround(std::stod(d) * 1000));
    const std::pair<std::string, std::string> cases[] = {
        {after_offset + "G2 X" + c + " Y" + d + centre + "\n", after_offset + "G2" + centre + "\n"},
        {sums + "G90 G3 X" + sum_x + " Y" + sum_y + centre + "\n", sums + "G3" + centre + "\n"},
    };
    for (const auto& [computed, plain] : cases) {
      SCOPED_TRACE(computed);
      const gcode_program by_end = program_of(computed.c_str());
      const gcode_program without_end = program_of(plain.c_str());
      // Each walk from the origin: the motion state holds the tool's steps.
      motion_state first = origin;
      motion_state second = origin;
      const recording_output drawn = walked(by_end, first).out;
      const recording_output circle = walked(without_end, second).out;
      EXPECT_EQ(drawn.pulses, circle.pulses);
      EXPECT_EQ(drawn.visited, circle.visited);
    }
  }
  // An end a millionth of a millimetre from the start is a genuine arc,
  // a millionth of a turn, not a circle.
  const gcode_program tiny = program_of("G1 X10\nG3 X10 Y0.000001 I-10\n");
  EXPECT_NEAR(arc_of(10, 0, tiny.moves[1]).sweep, 1e-7, 1e-12);
}

namespace {

// Records the walk and ends it once `stop_after` pulses are made: within a
// segment at the next iteration, or before the next move or after a wait.
struct stopping_walk_output : recording_output {
  std::int64_t stop_after = -1;

  bool stopping() const { return stop_after >= 0 && pulses >= stop_after; }
  bool iteration_begins(std::int64_t, std::int64_t) { return !stopping(); }
  void pulse_begins(stepper_port::line) {}
  void pulse_ends(stepper_port::line) {}
  bool may_go_on() { return !stopping(); }
};

// The pulses alone, in order.
std::string pulse_letters(const std::string& calls) {
  std::string letters;
  for (std::size_t k = 0; k < calls.size(); ++k) {
    const bool word_start = k == 0 || calls[k - 1] == ' ';
    const bool word_end = k + 1 == calls.size() || calls[k + 1] == ' ';
    if (word_start && word_end && (calls[k] == 'X' || calls[k] == 'Y')) {
      letters += calls[k];
    }
  }
  return letters;
}

}  // namespace

TEST(GcodeWalk, AWalkStoppedAtAnyPulseGoesOnFromItsPlaceToTheSamePulses) {
  // Lines, a dwell, a half circle cut into chords, a move of no length.
  const gcode_program program = program_of("G1 X3 Y1\nG4 P1\nG2 X3 Y-1 I0 J-1\nG1 X3 Y-1\nG0 X0\n");
  motion_state whole_motion = calibration(10, 10, 0, 0);
  const recording_output whole = walked<>(program, whole_motion).out;
  ASSERT_GT(whole.pulses, 40);
  for (std::int64_t stop = 0; stop <= whole.pulses; ++stop) {
    SCOPED_TRACE(testing::Message() << "stop after pulse " << stop);
    motion_state motion = calibration(10, 10, 0, 0);
    gcode_walk_state walk;
    stopping_walk_output first;
    first.stop_after = stop;
    gcode_walk_through(first, program, walk, motion);
    EXPECT_EQ(walk.stopped, stop < whole.pulses || walk.next < program.moves.size());
    EXPECT_EQ(tracked_whole_steps(motion), (whole_steps{first.x, first.y}));

    stopping_walk_output rest;
    rest.x = first.x;
    rest.y = first.y;
    gcode_walk_through(rest, program, walk, motion);
    EXPECT_FALSE(walk.stopped);
    EXPECT_EQ(pulse_letters(first.calls) + pulse_letters(rest.calls), pulse_letters(whole.calls));
    EXPECT_EQ((whole_steps{rest.x, rest.y}), (whole_steps{whole.x, whole.y}));
    EXPECT_EQ(first.dwelt + rest.dwelt, 1.0);  // made once, wherever the walk stopped
  }
}
