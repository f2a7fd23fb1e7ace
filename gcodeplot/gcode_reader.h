// Reading a G-code program: every line is checked before any of it is
// used, and the first line refused ends the reading with
// "FILE:LINE: message", the message naming the word at fault.
//
// The words are read as RS274/NGC reads them, each as its row of the
// table of words (gcode_words.h) says: white space outside comments is
// dropped before a line is read, so "X 12.5", "X12.5" and "X1 2.5" are
// alike; letters in either case; comments in parentheses (closed on the
// same line, not nested) and after ';'; a line whose first character is
// '%' is skipped whole. A line ends at LF, CR LF or a lone CR. Numbers are
// decimal, with an optional sign and point ("0.", ".5"), no exponent. Two
// words of one group on a line are refused. Within a line the words act in
// the standard order: units and distance mode, then a dwell, then G92, a
// return to the start (G28, G30) or the motion, then a stop (M0, M1) or
// the end. Motion (G0 to G3) is modal. Arc centres (I, J) are always
// relative to the arc's start.
//
// M2 or M30 ends the program: the lines after it are not read at all
// (only their bytes go into the file's digest).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "byte_digest.h"
#include "gcode_program.h"

// Longest line read, in bytes without its line end; a longer line is
// refused as soon as the bound is passed, without reading the rest of it.
inline constexpr std::size_t max_gcode_line_bytes = 4096;

// Largest coordinate, centre offset or radius, in millimetres, as written
// and where the tool would stand: beyond it, a number is refused.
inline constexpr double max_gcode_mm = 1e9;

// Longest dwell, in seconds.
inline constexpr double max_gcode_dwell_seconds = 86400.0;

// Most moves a program may hold (gcode_move_bytes each).
inline constexpr std::int64_t max_gcode_moves = 25'000'000;

// How far the end of an arc given by I and J may lie off the circle
// through its start: this much, plus a billionth of the radius for the
// rounding of large coordinates. Programs written with four decimals
// in inches stay within it.
inline constexpr double arc_end_tolerance_mm = 0.005;

struct gcode_reading {
  gcode_program program;
  std::string error;  // empty when the program was read; else "FILE:LINE: ..."
  byte_digest digest;  // of every byte of the file, those after M2 or M30 too
};

// The reading itself, fed with the text in pieces of any size (a line may
// be split between pieces). After an error, or once M2 or M30 was read,
// further pieces are not looked at.
class gcode_reader {
 public:
  explicit gcode_reader(std::string_view file_name);
  ~gcode_reader();
  gcode_reader(const gcode_reader&) = delete;
  gcode_reader& operator=(const gcode_reader&) = delete;

  // False once the reading has ended (an error, or the end code).
  bool feed(std::string_view text);
  // The last line (one without a line end), and the program as a whole
  // (a program of no motion is refused).
  gcode_reading finish();

 private:
  struct state;
  std::unique_ptr<state> state_;
};

// The whole text at once.
gcode_reading read_gcode_text(std::string_view text, std::string_view file_name);

// The file, read once from start to end. Only a regular file is read: a
// directory, a device or a pipe is refused without waiting for it.
gcode_reading read_gcode_file(const char* path);
