// The G-code reader: accepted programs, the summary, refused lines, long lines, pieces.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include "gcode_reader.h"
#include "move_text.h"

namespace {

using namespace std::literals;

// Gives only the error, which is empty when the text is accepted. The name p.nc is the file name
// that the expected messages start with.
std::string read_error(const std::string& text) { return read_gcode_text(text, "p.nc").error; }

}  // namespace

TEST(GcodeReader, AcceptedProgramsBecomeMovesInTableMillimetres) {
  struct row {
    std::string text;
    const char* moves;
  };
  for (const row& c : {
           row{"G1 X10 Y5\n", "L 1 10,5; "},
           // Preamble, leading zeros, no spaces, spaces inside words, case.
           row{"%\nG17 G21 G90 G94 G54\ng01x0y20\nG1 X 12.5 Y-1 2\n%\n", "L 3 0,20; L 4 12.5,-12; "},
           // Numbers written without digits on one side of the point.
           row{"G0 X.5 Y5.\nG1 X-.25 Y0.\n", "R 1 0.5,5; L 2 -0.25,0; "},
           // Modal motion; a line with the code alone moves nothing.
           row{"G1\nX1\nY2\nG0 X3\nX4 Y4\n", "L 2 1,0; L 3 1,2; R 4 3,2; R 5 4,4; "},
           // Comments, line numbers, blank lines, CR LF.
           row{"N10 (start) G1 X1 ; to the right\r\n\r\n N20 G1 (up) Y1\r\n", "L 1 1,0; L 3 1,1; "},
           // Inches.
           row{"G20 G1 X1 Y-2\nG21 X1\n", "L 1 25.4,-50.8; L 2 1,-50.8; "},
           // Incremental, then absolute again.
           row{"G91 G1 X1 Y1\nX1\nG90 X0\n", "L 1 1,1; L 2 2,1; L 3 0,1; "},
           // G92: the tool's point gets new program coordinates; the table's do not move.
           row{"G1 X10 Y10\nG92 X0 Y0\nG1 X5\nG92 Y100\nY90\n",
               "L 1 10,10; L 3 15,10; L 5 15,0; "},
           // Arcs by centre, both ways; a full circle when the end is the start.
           row{"G1 X10\nG3 X0 Y10 I-10 J0\nG2 X10 Y0 J-10\nG2 I-10\n",
               "L 1 10,0; CCW 2 0,10@0,0; CW 3 10,0@0,0; CW 4 10,0@0,0; "},
           // Arcs by radius: the short way for R > 0, the long way for R < 0.
           row{"G1 X10\nG3 X0 Y10 R10\nG90 G1 X10 Y0\nG3 X0 Y10 R-10\n",
               "L 1 10,0; CCW 2 0,10@0,0; L 3 10,0; CCW 4 0,10@10,10; "},
           row{"G1 X10\nG2 X0 Y10 R10\n", "L 1 10,0; CW 2 0,10@10,10; "},
           // Dwell (seconds), before the motion of the same line.
           row{"G1 X1\nG4 P0.5 G1 X2\n", "L 1 1,0; D 2 0.5; L 2 2,0; "},
           // Ignored words and the end code: nothing after M2 is read.
           row{"T1 M6\nS1000 M3\nG0 Z5\nG1 X1 F300 Z-1\nM5 M9\nM2\nthis is not G-code\n",
               "L 4 1,0; "},
           // G64 takes a tolerance (P), which means nothing here.
           row{"G64 P0.01\nG1 X1\n", "L 2 1,0; "},
           // Mist and flood coolant together.
           row{"M7 M8\nG1 X1\n", "L 2 1,0; "},
           // A lone CR ends a line as LF and CR LF do; CR LF split is one end.
           row{"G1 X10\rY10\r", "L 1 10,0; L 2 10,10; "},
           row{"G1 X1\r\rY1\r\n\nX2\n\rY2", "L 1 1,0; L 3 1,1; L 5 2,1; L 7 2,2; "},
           // A number too small for a double is 0.
           row{"G1 X0." + std::string(400, '0') + "1 Y-00." + std::string(400, '0') + "1\n",
               "L 1 0,0; "},
           // A program number first, tool length codes and H, G53 with Z alone.
           row{"%\n(name)\nO1001 (part)\nG43 H1 Z5\nG53 G0 Z0\nG0 X1\nG49\n", "R 6 1,0; "},
           // G28 and G30 go back to the start: straight, or the named axes
           // through the point given (in the distance mode in force).
           row{"G1 X10 Y5\nG28\n", "L 1 10,5; R 2 0,0; "},
           row{"G1 X10 Y5\nG30 X20\n", "L 1 10,5; R 2 20,5; R 2 0,5; "},
           row{"G1 X10 Y5\nG91 G28 Y0\nX1\n", "L 1 10,5; R 2 10,0; L 3 11,0; "},
           row{"G1 X10 Y5\nG28 G91 Z0\nG28 Z2\nG0 X0\n", "L 1 10,5; R 4 10,5; "},
           row{"G1 X10 Y5\nG92 X0 Y0\nG28 X1 Y1\n", "L 1 10,5; R 3 11,6; R 3 0,0; "},
           // Program stops where the tool stands, after the line's motion.
           row{"G1 X1 M0\nM1\nY2\n", "L 1 1,0; M0 1 1,0; M1 2 1,0; L 3 1,2; "},
       }) {
    SCOPED_TRACE(c.text.substr(0, 80));
    const gcode_reading reading = read_gcode_text(c.text, "p.nc");
    EXPECT_EQ(reading.error, "");
    EXPECT_EQ(moves_of(reading.program), c.moves);
  }
}

TEST(GcodeReader, SummaryCountsWhatWasReadAndIgnored) {
  const gcode_reading reading = read_gcode_text(
      "G17 G21 G40 G49 G54 G80 G90 G94 G61\nG64 G91.1\n"
      "T2 M6\nS9000 M3 M8\nG0 Z5\nG0 X1 Y1\nG1 Z-1 F100\nG2 X3 Y1 I1\nG1 X4 F200\n"
      "G4 P1.5\nG4 P0.25\nM7\nM4\nM5 M9\nM30\nG1 X100\n",
      "p.nc");
  ASSERT_EQ(reading.error, "");
  const gcode_summary& s = reading.program.summary;
  EXPECT_EQ(s.lines, 15);
  EXPECT_TRUE(s.ended_by_code);
  EXPECT_EQ(s.straight, 2);
  EXPECT_EQ(s.rapid, 1);
  EXPECT_EQ(s.arcs, 1);
  EXPECT_EQ(s.dwells, 2);
  EXPECT_EQ(s.dwell_seconds, 1.75);
  EXPECT_EQ(s.state_codes, 11);
  //                         Z  F  S  T  H  K  M3 M4 M5 M6 M7 M8 M9 M300
  const std::int64_t ignored[] = {2, 2, 1, 1, 0, 0, 1, 1, 1, 1, 1, 1, 1, 0};
  static_assert(std::size(ignored) == static_cast<std::size_t>(ignored_word::count));
  for (int k = 0; k < static_cast<int>(ignored_word::count); ++k) {
    EXPECT_EQ(s.ignored[k], ignored[k]) << ignored_word_names[k];
  }
}

TEST(GcodeReader, SummaryCountsTheWordsCamProgramsWrapTheDrawingIn) {
  const gcode_reading reading = read_gcode_text(
      "O0001 (name)\nG90 G94 G17 G21\nG28 G91 Z0\nG90\nT1 M6\nG43 H1 Z15\nG0 X5 Y5\n"
      "M0\nG1 X6\nM1\nG53 G0 Z0\nG49 H0\nG30\nM1\nM30\n",
      "p.nc");
  ASSERT_EQ(reading.error, "");
  const gcode_summary& s = reading.program.summary;
  EXPECT_EQ(s.program_number, "O0001");
  EXPECT_EQ(s.state_codes, 9);  // G90 G94 G17 G21 G91 G90 G43 G53 G49
  EXPECT_EQ(s.returns, 2);
  EXPECT_EQ(s.stops, 1);
  EXPECT_EQ(s.optional_stops, 2);
  EXPECT_EQ(s.straight, 3);  // G0, G1 and the return of G30
  EXPECT_EQ(s.rapid, 2);
  EXPECT_EQ(s.ignored[static_cast<int>(ignored_word::H)], 2);
  EXPECT_EQ(s.ignored[static_cast<int>(ignored_word::Z)], 3);
}

TEST(GcodeReader, RefusedLinesNameTheFileTheLineAndTheWord) {
  struct row {
    std::string text;
    std::string error;
  };
  for (const row& c : {
           row{"G1 X1\nG18\n", "p.nc:2: G18: the table draws in the XY plane (G17) only"},
           row{"G19 X1\n", "p.nc:1: G19: the table draws in the XY plane (G17) only"},
           row{"G38.2 X1\n", "p.nc:1: G38.2: a G code this table does not know"},
           row{"G90.1\n", "p.nc:1: G90.1: a G code this table does not know"},
           row{"M98 P1\n", "p.nc:1: M98: an M code this table does not know"},
           row{"G1 A5\n", "p.nc:1: A5: a word this table does not know"},
           row{"G1 X1 Y1 X2\n", "p.nc:1: X2: X twice on one line"},
           row{"G1 G2 X1\n", "p.nc:1: G2: G1 and G2 on one line"},
           row{"G90 G91\n", "p.nc:1: G91: G90 and G91 on one line"},
           row{"X10 Y5\n", "p.nc:1: X10: no motion code (G0, G1, G2, G3) in force"},
           row{"G1 X1\nG80\nY2\n", "p.nc:3: Y2: no motion code (G0, G1, G2, G3) in force"},
           row{"G1 Xnan\n", "p.nc:1: XNAN: not a finite number"},
           row{"G1 X-inf\n", "p.nc:1: X: a number must follow the letter"},
           row{"G1 X\n", "p.nc:1: X: a number must follow the letter"},
           row{"G1 X1 E5\n",  // white space does not part words
               "p.nc:1: X1E5: G-code numbers have no exponent, and E is not a word this table "
               "knows"},
           row{"G2 X1 R1e300\n",
               "p.nc:1: R1E300: G-code numbers have no exponent, and E is not a word this table "
               "knows"},
           row{"G1 X1 E\n", "p.nc:1: E: a number must follow the letter"},
           row{"G1 X#1\n", "p.nc:1: X: a number must follow the letter"},
           row{"G1 X1 #1\n", "p.nc:1: '#': not a word (a word is a letter and a number)"},
           row{"G1 X2000000000\n", "p.nc:1: X2000000000: a number beyond 1e+09"},
           row{"G1 X1" + std::string(400, '0') + ".1\n", "p.nc:1: X1" + std::string(22, '0') + "...: a number beyond 1e+09"},
           row{"G91 G1 X900000000\nX900000000\n",
               "p.nc:2: X900000000: the tool would stand beyond 1e+09 mm"},
           row{"G2 X1 Y1\n", "p.nc:1: G2: an arc needs its centre (I and J) or its radius (R)"},
           row{"G3 X1\nX2\n", "p.nc:1: G3: an arc needs its centre (I and J) or its radius (R)"},
           row{"G1 X1\nG2 X2 I0 J0\n", "p.nc:2: G2: an arc of radius 0 (I and J both 0)"},
           row{"G2 X1 R0\n", "p.nc:1: R0: an arc of radius 0"},
           row{"G2 X0 Y0 R5\n", "p.nc:1: R5: a full circle cannot be given by R (give its centre with I and J)"},
           row{"G2 X10 R4\n", "p.nc:1: R4: the end is 10.0000 mm from the start, farther than twice the radius"},
           row{"G2 X1 I1 R1\n", "p.nc:1: R1: R and I or J on one line"},
           row{"G3 X20 Y1 I10\n",
               "p.nc:1: G3: the end is 0.04988 mm off the arc's circle (radius 10.0000 mm; at most "
               "0.005 mm)"},
           // Just beyond the tolerance: the figures show the difference.
           row{"G1 X10\nG3 X0 Y10.00500002 I-10\n",
               "p.nc:2: G3: the end is 0.00500002 mm off the arc's circle (radius 10.0000 mm; at "
               "most 0.00500001 mm)"},
           row{"G1 X1 I1\n", "p.nc:1: I1: I belongs to G2 or G3"},
           row{"G1 X1 P2\n", "p.nc:1: P2: P belongs to G4 (a dwell) or G64"},
           row{"G4\n", "p.nc:1: G4: a dwell needs its time in seconds (P)"},
           row{"G4 P-1\n", "p.nc:1: P-1: a dwell of 0 to 86400 seconds"},
           row{"G92\n", "p.nc:1: G92: G92 needs X, Y or Z"},
           row{"G0 G92 X1\n", "p.nc:1: G0: G92 and G0 on one line both take X and Y"},
           row{"G1 X1 (open comment\n", "p.nc:1: (open comment: a comment not closed on its line"},
           row{"G1 X1 (a (b) c) Y1\n",
               "p.nc:1: (a (b) c): a comment inside a comment (comments do not nest)"},
           row{"G1 X1 (a (b c\n", "p.nc:1: (a (b c: a comment inside a comment (comments do not nest)"},
           row{"\xEF\xBB\xBFG1 X1\n",
               "p.nc:1: the file starts with a UTF-8 byte-order mark. Save it as plain text "
               "without one (ANSI, or UTF-8 without BOM)."},
           // The words CAM programs write, where this table cannot follow them.
           row{"G1 X1\nO1001\n", "p.nc:2: O1001: a program number belongs on the program's first line"},
           row{"G53 G0 X10 Z0\n", "p.nc:1: X10: the table has no machine coordinates (G53 is read with Z alone)"},
           row{"G28 G0 X1\n", "p.nc:1: G0: G28 and G0 on one line both take X and Y"},
           row{"G30 I1\n", "p.nc:1: I1: I belongs to G2 or G3"},
           row{"M0 M1\n", "p.nc:1: M1: M0 and M1 on one line"},
           row{"M3 M5\n", "p.nc:1: M5: M3 and M5 on one line"},
           row{"G1 X1 \xc3\xa9\n", "p.nc:1: byte 0xC3 outside a comment"},
           row{"(caf\xc3\xa9) G1 X1\nG1 X1\x01\n", "p.nc:2: byte 0x01: this is not a text file"},
           row{std::string("G1 X1\n\0\n"sv), "p.nc:2: byte 0x00: this is not a text file"},
           // A program that moves nothing.
           row{"", "p.nc:1: the program makes no move (G0, G1, G2 or G3 with X, Y, I, J or R)"},
           row{"G21 G90\nG4 P1\nM2\nG1 X1\n",
               "p.nc:3: the program makes no move (G0, G1, G2 or G3 with X, Y, I, J or R)"},
       }) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(read_error(std::string(c.text)), c.error);
  }
  // A radius of 1e300 mm written out: refused by the bound, the word cut short.
  EXPECT_EQ(read_error("G2 X1 R1" + std::string(300, '0') + "\n"),
            "p.nc:1: R1" + std::string(22, '0') + "...: a number beyond 1e+09");
}

TEST(GcodeReader, LongLinesAreRefusedWithoutReadingThemWhole) {
  const std::string bound(max_gcode_line_bytes, ' ');
  EXPECT_EQ(read_error("G1 X1\n" + bound + "\n"), "");
  EXPECT_EQ(read_error("G1 X1\n" + bound + " \n"), "p.nc:2: a line longer than 4096 bytes");
  // Its line end, CR LF or CR, is not part of the line.
  EXPECT_EQ(read_error("G1 X1\r\n" + bound + "\r\nG1 Y1\r\n"), "");
  EXPECT_EQ(read_error("G1 X1\r" + bound + "\rG1 Y1\r"), "");

  // Fed in pieces, the reading stops at the bound: the rest is never asked for.
  gcode_reader reader("p.nc");
  EXPECT_TRUE(reader.feed("G1 X1\n(" + std::string(3000, 'a')));
  EXPECT_FALSE(reader.feed(std::string(3000, 'a')));
  EXPECT_FALSE(reader.feed(std::string(10'000'000, 'a')));
  EXPECT_EQ(reader.finish().error, "p.nc:2: a line longer than 4096 bytes");
}

TEST(GcodeReader, APieceBoundaryAnywhereGivesTheSameProgram) {
  const std::string text = "G17 G21\nG1 X10 Y5\nG2 X20 Y5 I5\r\nG4 P1\rG1 Y3\r\rG0 X0 Y0";
  const std::string whole = moves_of(read_gcode_text(text, "p.nc").program);
  for (std::size_t cut = 0; cut <= text.size(); ++cut) {
    gcode_reader reader("p.nc");
    reader.feed(text.substr(0, cut));
    reader.feed(text.substr(cut));
    const gcode_reading reading = reader.finish();
    ASSERT_EQ(reading.error, "") << cut;
    EXPECT_EQ(moves_of(reading.program), whole) << cut;
  }
}

namespace {

// Gives each test a folder of its own for real files. The process number in the name keeps test
// processes that run at the same time apart, and TearDown removes the folder with everything in
// it.
class GcodeFile : public testing::Test {
 protected:
  void SetUp() override {
    folder_ = std::filesystem::temp_directory_path() /
              ("gcode_file_test_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }

  std::string file(const std::string& name, const std::string& text) {
    const std::string path = (folder_ / name).string();
    // Binary mode writes the bytes as given. The stream is a temporary, so it is flushed and
    // closed at the end of this statement, before a test opens the path.
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }

  std::filesystem::path folder_;
};

}  // namespace

TEST_F(GcodeFile, AFileReadsAsItsText) {
  const std::string text = "G21\nG1 X10 Y5\nG3 X0 Y15 I-10 J0\n" + std::string(100'000, '\n') + "G0 X0 Y0";
  const std::string path = file("a.nc", text);
  const gcode_reading from_file = read_gcode_file(path.c_str());
  ASSERT_EQ(from_file.error, "");
  EXPECT_EQ(moves_of(from_file.program), moves_of(read_gcode_text(text, path).program));
  // Three lines of code, 100,000 blank ones and the last line, which counts although no line end
  // follows it.
  EXPECT_EQ(from_file.program.summary.lines, 100'004);
}

TEST_F(GcodeFile, WhatIsNoProgramFileIsRefused) {
  const std::string missing = (folder_ / "missing.nc").string();
  // Refusals that concern the file as a whole carry the line number 0, since no line has been
  // read.
  EXPECT_EQ(read_gcode_file(missing.c_str()).error,
            missing + ":0: cannot be opened: No such file or directory");

  const std::string folder = folder_.string();
  EXPECT_EQ(read_gcode_file(folder.c_str()).error,
            folder + ":0: not a regular file (a folder, a device or a pipe)");

  // A pipe with no writer: refused at once, not waited on.
  const std::string pipe = (folder_ / "pipe.nc").string();
  // Opening a pipe for reading normally blocks until a writer appears, so a reader that did so
  // would hang this test rather than fail it.
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  EXPECT_EQ(read_gcode_file(pipe.c_str()).error,
            pipe + ":0: not a regular file (a folder, a device or a pipe)");

  // The literal is split after \x7f because the E that follows is a hexadecimal digit and would
  // otherwise become part of the escape.
  const std::string binary = file("b.nc", "G1 X1\n\x7f" "ELF\x02\x01");
  EXPECT_EQ(read_gcode_file(binary.c_str()).error, binary + ":2: byte 0x7F: this is not a text file");

  // The same bound holds for files: ten million bytes without a line end give the message for a
  // long line, not one about the word X.
  const std::string long_line = file("l.nc", "G1 X1\n" + std::string(10'000'000, 'X') + "\n");
  EXPECT_EQ(read_gcode_file(long_line.c_str()).error, long_line + ":2: a line longer than 4096 bytes");
}
