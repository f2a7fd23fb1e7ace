// The words the G-code reader knows, one row each: the letter and number,
// the group a line may hold one word of, what the word sets, whether it
// stays in force on the lines after, and where the summary counts it.
#pragma once

#include <cstdint>

#include "gcode_program.h"

// At most one word of a group on a line. Codes share a group with the
// codes that exclude them; a letter that carries a value is a group alone.
// Mist and flood coolant (M7, M8) may share a line, as RS274/NGC allows.
enum class word_group : std::uint8_t {
  motion, non_modal, plane, units, distance, arc_distance, feed_mode, cutter, tool_length,
  coordinates, path, stopping, spindle, tool_change, mist, flood, coolant_off, pen,
  x, y, i, j, r, p, n, o, z, f, s, t, h, k,
  count
};

// What a word does when its line acts.
enum class word_effect : std::uint8_t {
  rapid, line, arc_cw, arc_ccw, cancel_motion,  // the motion in force
  dwell, set_position, go_to_origin, machine_coordinates,
  inches, millimetres, absolute, incremental,
  units_per_minute, inverse_time,  // G94, G93: how F is read
  feed,      // F: mm/min (in/min after G20), or moves per minute under G93
  stop, optional_stop, end_program,
  state,     // the table is always in that state: accepted
  spindle_on, spindle_off,  // M3 M4, M5: the tool down or up where no Z lifts it
  pen,       // M300: the tool down (S30) or up (S50) where no Z lifts it
  z,         // the height: up above 0, down at or below 0
  speed,     // S: the spindle's speed; S0 raises a tool the spindle lowers
  ignored,   // means nothing on this table (no spindle, coolant, tools)
  value,     // a number the line's codes use (X Y I J R P)
  skipped,   // a line number or a program number
};

// Where the summary counts a word.
enum class word_count : std::uint8_t { none, state_code, ignored, returns, stop, optional_stop };

struct word_row {
  char letter;
  std::int16_t tenths;  // the code's number in tenths (G91.1 is 911); any_number for values
  word_group group;
  word_effect effect;
  bool modal;           // in force on the lines after, until another code of its group
  word_count counted;
  ignored_word ignored = ignored_word::count;  // the summary's column, for ignored words
};

inline constexpr std::int16_t any_number = -1;

// The row of a word, or none (nullptr) when the table does not know it. A
// code's number is matched in tenths; a letter that carries a value takes
// any. A letter's rows stand together in the table.
const word_row* known_word(char letter, double value);

// A letter the table knows with some number (for the message on a number
// it does not know).
bool is_code_letter(char letter);

// Whether a group holds letters that carry values (their repeats are
// named "X twice"), not codes ("G1 and G2").
inline bool is_value_group(word_group group) { return group >= word_group::x; }
