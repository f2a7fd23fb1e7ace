// The table of words the G-code reader knows, and the look-up of a word
// by its letters rows.
#include "gcode_words.h"

#include <array>
#include <cmath>
#include <cstddef>
#include <iterator>

namespace {

using g = word_group;
using e = word_effect;
using c = word_count;
using ig = ignored_word;

// A code's number is kept in tenths so that one with a decimal stays whole: G91.1 is 911, M3 is
// 30, M30 is 300 and M300 is 3000. A letter has either rows of codes or a single any_number row,
// never both, and known_word and is_code_letter rely on that. The order of rows within a letter is
// free.
constexpr word_row rows[] = {
    // letter, number in tenths, group, effect, modal, counted in the summary
    {'G', 0, g::motion, e::rapid, true, c::none},
    {'G', 10, g::motion, e::line, true, c::none},
    {'G', 20, g::motion, e::arc_cw, true, c::none},
    {'G', 30, g::motion, e::arc_ccw, true, c::none},
    {'G', 800, g::motion, e::cancel_motion, true, c::state_code},
    {'G', 40, g::non_modal, e::dwell, false, c::none},
    {'G', 920, g::non_modal, e::set_position, false, c::none},
    {'G', 280, g::non_modal, e::go_to_origin, false, c::returns},
    {'G', 300, g::non_modal, e::go_to_origin, false, c::returns},
    {'G', 530, g::non_modal, e::machine_coordinates, false, c::state_code},
    {'G', 170, g::plane, e::state, true, c::state_code},
    {'G', 200, g::units, e::inches, true, c::state_code},
    {'G', 210, g::units, e::millimetres, true, c::state_code},
    {'G', 900, g::distance, e::absolute, true, c::state_code},
    {'G', 910, g::distance, e::incremental, true, c::state_code},
    {'G', 911, g::arc_distance, e::state, true, c::state_code},
    {'G', 930, g::feed_mode, e::inverse_time, true, c::state_code},
    {'G', 940, g::feed_mode, e::units_per_minute, true, c::state_code},
    {'G', 400, g::cutter, e::state, true, c::state_code},
    {'G', 430, g::tool_length, e::state, true, c::state_code},
    {'G', 490, g::tool_length, e::state, true, c::state_code},
    {'G', 540, g::coordinates, e::state, true, c::state_code},
    {'G', 610, g::path, e::state, true, c::state_code},
    {'G', 640, g::path, e::state, true, c::state_code},
    {'M', 0, g::stopping, e::stop, false, c::stop},
    {'M', 10, g::stopping, e::optional_stop, false, c::optional_stop},
    {'M', 20, g::stopping, e::end_program, false, c::none},
    {'M', 300, g::stopping, e::end_program, false, c::none},
    {'M', 30, g::spindle, e::spindle_on, true, c::ignored, ig::M3},
    {'M', 40, g::spindle, e::spindle_on, true, c::ignored, ig::M4},
    {'M', 50, g::spindle, e::spindle_off, true, c::ignored, ig::M5},
    {'M', 60, g::tool_change, e::ignored, false, c::ignored, ig::M6},
    {'M', 70, g::mist, e::ignored, true, c::ignored, ig::M7},
    {'M', 80, g::flood, e::ignored, true, c::ignored, ig::M8},
    {'M', 90, g::coolant_off, e::ignored, true, c::ignored, ig::M9},
    {'M', 3000, g::pen, e::pen, false, c::ignored, ig::M300},
    {'X', any_number, g::x, e::value, false, c::none},
    {'Y', any_number, g::y, e::value, false, c::none},
    {'I', any_number, g::i, e::value, false, c::none},
    {'J', any_number, g::j, e::value, false, c::none},
    {'R', any_number, g::r, e::value, false, c::none},
    {'P', any_number, g::p, e::value, false, c::none},
    {'N', any_number, g::n, e::skipped, false, c::none},
    {'O', any_number, g::o, e::skipped, false, c::none},
    {'Z', any_number, g::z, e::z, false, c::ignored, ig::Z},
    {'F', any_number, g::f, e::feed, true, c::ignored, ig::F},
    {'S', any_number, g::s, e::speed, true, c::ignored, ig::S},
    {'T', any_number, g::t, e::ignored, false, c::ignored, ig::T},
    {'H', any_number, g::h, e::ignored, false, c::ignored, ig::H},
    {'K', any_number, g::k, e::ignored, false, c::ignored, ig::K},
};

// The rows of each letter, which stand together in the table.
struct letter_rows {
  // Eight bits are enough while the table has no more than 256 rows. A count of 0 marks a letter
  // without rows, and its first then means nothing.
  std::uint8_t first = 0;
  std::uint8_t count = 0;
};

// Runs at compile time, so a row whose letter lies outside A to Z stops the build, as it would
// index past the array.
constexpr std::array<letter_rows, 26> rows_by_letter() {
  std::array<letter_rows, 26> by_letter{};
  for (std::size_t k = 0; k < std::size(rows); ++k) {
    letter_rows& of = by_letter[static_cast<std::size_t>(rows[k].letter - 'A')];
    // Only a letter's first row sets the start; later ones raise the count. The 24 G rows give
    // first 0 and count 24, so M starts at 24 and, with its 12 rows, X at 36.
    of.first = of.count == 0 ? static_cast<std::uint8_t>(k) : of.first;
    ++of.count;
  }
  return by_letter;
}

constexpr std::array<letter_rows, 26> by_letter = rows_by_letter();

// A letter's rows must stand together for the look-up to find them all.
constexpr bool letters_stand_together() {
  // An M row put after the X row would stand at 37, while M's first 24 and new count 13 reach only
  // to 36, so the check fails.
  for (std::size_t k = 0; k < std::size(rows); ++k) {
    const letter_rows of = by_letter[static_cast<std::size_t>(rows[k].letter - 'A')];
    if (k < of.first || k >= of.first + of.count) {
      return false;
    }
  }
  return true;
}
static_assert(letters_stand_together(), "the rows of a letter stand together in the table");

}  // namespace

// Gives the row of a word, or null for one the table does not have. The row belongs to the
// constant table, so the pointer stays good and is not to be freed. Lower-case letters are not
// found, so the case has to be folded before the call.
const word_row* known_word(char letter, double value) {
  if (letter < 'A' || letter > 'Z') {
    return nullptr;
  }
  const letter_rows of = by_letter[static_cast<std::size_t>(letter - 'A')];
  // Words such as X or F take any value, so the number is not looked at.
  if (of.count == 1 && rows[of.first].tenths == any_number) {
    return &rows[of.first];
  }
  const double tenths = std::round(value * 10.0);
  // 91.1 has no exact binary form, so a tiny difference is let through: it becomes 911, while
  // 91.15 gives 911.5 and is refused. The comparison is written negated so that a NaN or an
  // infinite value is refused as well.
  if (!(std::fabs(value * 10.0 - tenths) < 1e-6)) {
    return nullptr;
  }
  // A letter without rows has a count of 0, so the loop does not run and null is returned.
  for (std::size_t k = of.first; k < of.first + of.count; ++k) {
    if (rows[k].tenths == tenths) {
      return &rows[k];
    }
  }
  return nullptr;
}

// Tells letters whose number picks a code, G and M, from those whose number is a value.
bool is_code_letter(char letter) {
  if (letter < 'A' || letter > 'Z') {
    return false;
  }
  const letter_rows of = by_letter[static_cast<std::size_t>(letter - 'A')];
  // The count is tested first because an unused letter has first 0, which is a G row, and would
  // pass for a code letter. One row is enough to decide, as a letter's rows are all of one sort.
  return of.count > 0 && rows[of.first].tenths != any_number;
}
