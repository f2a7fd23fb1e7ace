// The G-code reader: lines cut from the text as it comes, each line made
// compact (comments and white space dropped, letters in upper case), cut
// into words, and the words acted on with the modal state of the lines
// before. The first fault ends the reading; nothing is guessed.
#include "gcode_reader.h"

#include "gcode_words.h"
#include "tool_lift.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <iterator>
#include <limits>
#include <string>
#include <system_error>

namespace {

struct word {
  char letter = 0;        // upper case
  double value = 0.0;
  std::string_view text;  // as written, without white space, upper case
  const word_row* row = nullptr;
};

// The words of one line, by group: at most one each.
struct line_words {
  const word* in[static_cast<int>(word_group::count)] = {};

  const word* operator[](word_group group) const { return in[static_cast<int>(group)]; }
  // The first of I, J and R, which belong to arcs.
  const word* centre() const {
    const word* i = (*this)[word_group::i];
    const word* j = (*this)[word_group::j];
    return i != nullptr ? i : (j != nullptr ? j : (*this)[word_group::r]);
  }
};

constexpr double mm_per_inch = 25.4;

// The carriage return counts as white space, so lines ending in CR LF read like those ending in LF
// alone. The line feed is left out because feed cuts the text at it.
bool is_space(unsigned char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }

// A byte no text file holds: control characters other than white space.
bool is_binary(unsigned char c) { return (c < 0x20 && !is_space(c) && c != '\n') || c == 0x7F; }

char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// A word's text for a message: long numbers are cut.
std::string shown(std::string_view text) {
  // Together with the short formats, this cut keeps a message about a very long word well inside
  // the buffer of fail.
  constexpr std::size_t longest = 24;
  return text.size() <= longest ? std::string(text) : std::string(text.substr(0, longest)) + "...";
}

}  // namespace

struct gcode_reader::state {
  std::string file_name;
  std::string pending;          // the start of a line whose end has not come yet
  bool after_carriage_return = false;  // a line feed next is part of that line end
  std::int32_t line_number = 0; // of the line being read
  bool ended = false;           // by an error or by the end code
  bool acted = false;           // a line with words was acted on
  gcode_reading result;

  word_effect motion = word_effect::cancel_motion;
  bool inches = false;
  bool incremental = false;
  double at_x = 0.0;            // where the tool stands, table mm
  double at_y = 0.0;
  double offset_x = 0.0;        // table = program + offset (G92)
  double offset_y = 0.0;
  double largest_mm = 0.0;      // the largest coordinate or offset met yet, in size

  // The feed: the last F read under G94, in mm/min, and whether G93 is in
  // force, under which each move takes the F of its own line.
  bool feed_given = false;
  double feed_mm_min = 0.0;
  bool inverse_time = false;

  // The lift's words in force: the height (none before a Z, or after a
  // return that takes Z home: the tool counts as up), the spindle and its
  // speed, and M300's pen.
  bool z_known = false;
  double z = 0.0;               // in the program's coordinates, as millimetres
  bool spindle_on = false;
  bool speed_zero = false;
  bool pen_down = false;

  std::string compact;          // the current line: no comments, no white space
  word words[64];               // the current line's words
  int word_count = 0;
  line_words line;

  // "FILE:LINE: message"; ends the reading.
  bool fail(const char* format, ...);

  bool next_line();
  bool read_line(std::string_view line);
  bool is_text(std::string_view line);
  bool make_compact(std::string_view line);
  bool cut_words();
  bool read_number(word& w, std::size_t number);
  bool sort_words();
  bool count_word(const word& w);
  bool act();
  bool act_dwell();
  bool act_set_position();
  bool act_go_to_origin();
  bool act_motion();
  bool act_stop();
  bool act_lift_words(word_effect special);
  std::uint8_t down_by() const;
  bool end_point(const word* x, const word* y, double& end_x, double& end_y);
  bool add_move(const gcode_move& move);
  bool add_straight(double x, double y, word_effect kind);
  bool set_feed(gcode_move& move, const char* code);
  bool arc_centre(const word& motion_word, bool clockwise, double end_x, double end_y,
                  gcode_move& move);
  bool arc_by_radius(const word& r, bool clockwise, double end_x, double end_y, gcode_move& move);
  double unit() const { return inches ? mm_per_inch : 1.0; }
};

// The result is false in every case, so a check can report and leave with one return statement.
// The file name is joined on outside the format, so a percent sign in it is harmless and a long
// path does not use up the 512 bytes; a longer message would be cut there.
bool gcode_reader::state::fail(const char* format, ...) {
  char message[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(message, sizeof message, format, args);
  va_end(args);
  result.error = file_name + ":" + std::to_string(line_number) + ": " + message;
  ended = true;
  return false;
}

bool gcode_reader::state::is_text(std::string_view text) {
  if (line_number == 1 && text.starts_with("\xEF\xBB\xBF")) {
    return fail("the file starts with a UTF-8 byte-order mark. Save it as plain text without "
                "one (ANSI, or UTF-8 without BOM).");
  }
  for (const char c : text) {
    if (is_binary(static_cast<unsigned char>(c))) {
      return fail("byte 0x%02X: this is not a text file",
                  static_cast<unsigned>(static_cast<unsigned char>(c)));
    }
  }
  return true;
}

bool gcode_reader::state::make_compact(std::string_view text) {
  compact.clear();
  std::size_t i = 0;
  while (i < text.size() && is_space(static_cast<unsigned char>(text[i]))) {
    ++i;
  }
  if (i < text.size() && text[i] == '%') {
    return true;  // a program's start or end mark
  }
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c == ';') {
      break;
    }
    if (c == '(') {
      const std::size_t close = text.find(')', i);
      const std::size_t inner = text.find('(', i + 1);
      if (inner < close) {
        const std::size_t outer = text.find(')', close + 1);
        const std::string_view comment = text.substr(i, outer == std::string_view::npos ? outer : outer + 1 - i);
        return fail("%s: a comment inside a comment (comments do not nest)", shown(comment).c_str());
      }
      if (close == std::string_view::npos) {
        return fail("%s: a comment not closed on its line", shown(text.substr(i)).c_str());
      }
      i = close;
    } else if (static_cast<unsigned char>(c) >= 0x80) {
      return fail("byte 0x%02X outside a comment", static_cast<unsigned>(static_cast<unsigned char>(c)));
    } else if (!is_space(static_cast<unsigned char>(c))) {
      compact.push_back(upper(c));
    }
  }
  return true;
}

bool gcode_reader::state::read_number(word& w, std::size_t number) {
  const std::string_view text = w.text;
  number += text[number] == '+' ? 1 : 0;  // from_chars takes no plus sign
  const auto parsed = std::from_chars(text.data() + number, text.data() + text.size(), w.value);
  if (parsed.ec == std::errc::result_out_of_range) {
    // Too small for a double when no digit before the point is other than 0.
    const std::size_t point = text.find('.');
    const std::string_view whole = text.substr(number, point == std::string_view::npos ? point : point - number);
    if (whole.find_first_not_of("-0") == std::string_view::npos) {
      w.value = text[number] == '-' ? -0.0 : 0.0;
      return true;
    }
  }
  if (parsed.ec != std::errc() || !std::isfinite(w.value) || std::fabs(w.value) > max_gcode_mm) {
    return fail("%s: a number beyond %g", shown(w.text).c_str(), max_gcode_mm);
  }
  return true;
}

bool gcode_reader::state::cut_words() {
  word_count = 0;
  const std::string_view text = compact;
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t start = i;
    const char letter = text[i++];
    if (letter < 'A' || letter > 'Z') {
      return fail("'%c': not a word (a word is a letter and a number)", letter);
    }
    const std::size_t number = i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
      ++i;
    }
    std::size_t digits = 0;
    while (i < text.size() && is_digit(text[i])) {
      ++i;
      ++digits;
    }
    if (i < text.size() && text[i] == '.') {
      ++i;
      while (i < text.size() && is_digit(text[i])) {
        ++i;
        ++digits;
      }
    }
    if (digits == 0) {
      const std::string_view rest = text.substr(start + 1, 3);
      if (rest == "NAN" || rest == "INF") {
        return fail("%s: not a finite number", shown(text.substr(start, 4)).c_str());
      }
      return fail("%c: a number must follow the letter", letter);
    }
    if (i + 1 < text.size() && text[i] == 'E' &&
        (is_digit(text[i + 1]) || text[i + 1] == '+' || text[i + 1] == '-')) {
      std::size_t exponent_end = i + 2;
      while (exponent_end < text.size() && is_digit(text[exponent_end])) {
        ++exponent_end;
      }
      // "X1 E5" reads as "X1E5" too: the message serves both.
      return fail("%s: G-code numbers have no exponent, and E is not a word this table knows",
                  shown(text.substr(start, exponent_end - start)).c_str());
    }
    if (word_count == static_cast<int>(std::size(words))) {
      return fail("%s: more than %d words on one line", shown(text.substr(start, i - start)).c_str(),
                  static_cast<int>(std::size(words)));
    }
    word& w = words[word_count++];
    w.letter = letter;
    w.text = text.substr(start, i - start);
    if (!read_number(w, number - start)) {
      return false;
    }
  }
  return true;
}

// Each word to its row and its group's place on the line.
bool gcode_reader::state::sort_words() {
  line = line_words{};
  for (int k = 0; k < word_count; ++k) {
    word& w = words[k];
    const word_row* row = known_word(w.letter, w.value);
    if (row == nullptr) {
      const double tenths = std::round(w.value * 10.0);
      if (w.letter == 'G' && (tenths == 180.0 || tenths == 190.0)) {
        return fail("%s: the table draws in the XY plane (G17) only", shown(w.text).c_str());
      }
      if (is_code_letter(w.letter)) {
        return fail("%s: a%s %c code this table does not know", shown(w.text).c_str(),
                    w.letter == 'M' ? "n" : "", w.letter);
      }
      return fail("%s: a word this table does not know", shown(w.text).c_str());
    }
    w.row = row;
    const word*& slot = line.in[static_cast<int>(row->group)];
    if (slot != nullptr) {
      if (is_value_group(row->group)) {
        return fail("%s: %c twice on one line", shown(w.text).c_str(), w.letter);
      }
      return fail("%s: %s and %s on one line", shown(w.text).c_str(), shown(slot->text).c_str(),
                  shown(w.text).c_str());
    }
    slot = &w;
    if (!count_word(w)) {
      return false;
    }
  }
  return true;
}

bool gcode_reader::state::count_word(const word& w) {
  gcode_summary& summary = result.program.summary;
  switch (w.row->counted) {
    case word_count::none: break;
    case word_count::state_code: ++summary.state_codes; break;
    case word_count::ignored: ++summary.ignored[static_cast<int>(w.row->ignored)]; break;
    case word_count::returns: ++summary.returns; break;
    case word_count::stop: ++summary.stops; break;
    case word_count::optional_stop: ++summary.optional_stops; break;
  }
  if (w.letter == 'O') {
    if (acted) {
      return fail("%s: a program number belongs on the program's first line", shown(w.text).c_str());
    }
    summary.program_number = std::string(w.text);
  }
  return true;
}

// The count is checked before the append, so the block never holds more than max_gcode_moves.
// Dwells count towards it as well as motions.
bool gcode_reader::state::add_move(const gcode_move& move) {
  if (static_cast<std::int64_t>(result.program.moves.size()) >= max_gcode_moves) {
    return fail("more than %d moves", static_cast<int>(max_gcode_moves));
  }
  result.program.moves.push_back(move);
  return true;
}

bool gcode_reader::state::add_straight(double x, double y, word_effect kind) {
  gcode_move move;
  move.line = line_number;
  move.x = x;
  move.y = y;
  move.kind = kind == word_effect::rapid ? gcode_move_kind::rapid : gcode_move_kind::line;
  move.down_by = down_by();
  if (kind != word_effect::rapid && !set_feed(move, "G1")) {
    return false;
  }
  ++result.program.summary.straight;
  result.program.summary.rapid += kind == word_effect::rapid ? 1 : 0;
  if (!add_move(move)) {
    return false;
  }
  at_x = x;
  at_y = y;
  return true;
}

// The feed of a G1, G2 or G3: under G93 the F of its own line, else the
// last F given (none: the table's feed setting). G0 runs at the rapid
// speed and takes none.
bool gcode_reader::state::set_feed(gcode_move& move, const char* code) {
  if (inverse_time) {
    const word* f = line[word_group::f];
    if (f == nullptr) {
      return fail("%s: under inverse time (G93) every G1, G2 and G3 needs its F", code);
    }
    move.feed = f->value;
    move.feed_mode = gcode_feed_mode::inverse_time;
  } else if (feed_given) {
    move.feed = feed_mm_min;
    move.feed_mode = gcode_feed_mode::per_minute;
  }
  return true;
}

// Where X and Y of this line take the tool, in table millimetres; an axis
// not named stays.
bool gcode_reader::state::end_point(const word* x, const word* y, double& end_x, double& end_y) {
  const word* axis[2] = {x, y};
  double* end[2] = {&end_x, &end_y};
  const double at[2] = {at_x, at_y};
  const double offset[2] = {offset_x, offset_y};
  for (int k = 0; k < 2; ++k) {
    *end[k] = at[k];
    if (axis[k] != nullptr) {
      const double mm = axis[k]->value * unit();
      *end[k] = incremental ? at[k] + mm : mm + offset[k];
      largest_mm = std::fmax(largest_mm, std::fmax(std::fabs(mm), std::fabs(*end[k])));
      if (!(std::fabs(*end[k]) <= max_gcode_mm)) {
        return fail("%s: the tool would stand beyond %g mm", shown(axis[k]->text).c_str(),
                    max_gcode_mm);
      }
    }
  }
  return true;
}

namespace {

// Two lengths printed with as many digits as it takes to tell them apart.
std::string told_apart(double shown_value, double other) {
  char text[40];
  char other_text[40];
  for (int digits = 4; digits <= 17; ++digits) {
    std::snprintf(text, sizeof text, "%.*g", digits, shown_value);
    std::snprintf(other_text, sizeof other_text, "%.*g", digits, other);
    if (std::string_view(text) != other_text) {
      break;
    }
  }
  return text;
}

// Whether two coordinates are one point written two ways: equal but for
// the rounding of the arithmetic that made them (G92 offsets, incremental
// sums), a few units in the last place of the largest term that went in.
bool same_but_rounding(double a, double b, double largest_term) {
  constexpr double ulps = 8.0;
  return std::fabs(a - b) <= ulps * std::numeric_limits<double>::epsilon() * largest_term;
}

}  // namespace

bool gcode_reader::state::arc_centre(const word& motion_word, bool clockwise, double end_x,
                                     double end_y, gcode_move& move) {
  const word* i = line[word_group::i];
  const word* j = line[word_group::j];
  const word* r = line[word_group::r];
  if (r != nullptr && (i != nullptr || j != nullptr)) {
    return fail("%s: R and I or J on one line", shown(r->text).c_str());
  }
  if (r == nullptr && i == nullptr && j == nullptr) {
    return fail("%s: an arc needs its centre (I and J) or its radius (R)", shown(motion_word.text).c_str());
  }
  if (r != nullptr) {
    return arc_by_radius(*r, clockwise, end_x, end_y, move);
  }
  move.centre_x = at_x + (i != nullptr ? i->value * unit() : 0.0);
  move.centre_y = at_y + (j != nullptr ? j->value * unit() : 0.0);
  const double start_radius = std::hypot(at_x - move.centre_x, at_y - move.centre_y);
  if (start_radius == 0.0) {
    return fail("%s: an arc of radius 0 (I and J both 0)", shown(motion_word.text).c_str());
  }
  const double end_radius = std::hypot(end_x - move.centre_x, end_y - move.centre_y);
  const double allowed = arc_end_tolerance_mm + 1e-9 * start_radius;
  const double off = std::fabs(end_radius - start_radius);
  if (!(off <= allowed)) {
    return fail("%s: the end is %s mm off the arc's circle (radius %.4f mm; at most %s mm)",
                shown(motion_word.text).c_str(), told_apart(off, allowed).c_str(), start_radius,
                told_apart(allowed, off).c_str());
  }
  return true;
}

bool gcode_reader::state::arc_by_radius(const word& r, bool clockwise, double end_x, double end_y,
                                        gcode_move& move) {
  const double radius = r.value * unit();
  if (radius == 0.0) {
    return fail("%s: an arc of radius 0", shown(r.text).c_str());
  }
  const double dx = end_x - at_x;
  const double dy = end_y - at_y;
  const double distance = std::hypot(dx, dy);
  if (distance == 0.0) {
    return fail("%s: a full circle cannot be given by R (give its centre with I and J)",
                shown(r.text).c_str());
  }
  const double half = distance / 2.0;
  if (half > std::fabs(radius) + arc_end_tolerance_mm) {
    return fail("%s: the end is %.4f mm from the start, farther than twice the radius",
                shown(r.text).c_str(), distance);
  }
  // The centre lies on the perpendicular bisector of the chord: right of
  // the chord for a clockwise arc of at most half a turn, left for an
  // anticlockwise one; a negative R asks for the longer arc, the other side.
  const double height = std::sqrt(std::fmax(0.0, radius * radius - half * half));
  const bool right = clockwise == (radius > 0.0);
  const double side = right ? 1.0 : -1.0;
  move.centre_x = (at_x + end_x) / 2.0 + side * height * (dy / distance);
  move.centre_y = (at_y + end_y) / 2.0 - side * height * (dx / distance);
  return true;
}

bool gcode_reader::state::act_dwell() {
  const word* code = line[word_group::non_modal];
  const word* p = line[word_group::p];
  if (p == nullptr) {
    return fail("%s: a dwell needs its time in seconds (P)", shown(code->text).c_str());
  }
  if (!(p->value >= 0.0 && p->value <= max_gcode_dwell_seconds)) {
    return fail("%s: a dwell of 0 to %g seconds", shown(p->text).c_str(), max_gcode_dwell_seconds);
  }
  gcode_move move;
  move.kind = gcode_move_kind::dwell;
  move.x = at_x;
  move.y = at_y;
  move.dwell_seconds = p->value;
  move.line = line_number;
  gcode_summary& summary = result.program.summary;
  ++summary.dwells;
  summary.dwell_seconds += p->value;
  if (p->value > summary.longest_dwell) {
    summary.longest_dwell = p->value;
    summary.longest_dwell_line = line_number;
  }
  return add_move(move);
}

bool gcode_reader::state::act_set_position() {
  const word* x = line[word_group::x];
  const word* y = line[word_group::y];
  if (x == nullptr && y == nullptr) {
    const word* code = line[word_group::non_modal];
    if (line[word_group::z] != nullptr) {
      return true;  // the height only, which the lift's words read
    }
    return fail("%s: %s needs X, Y or Z", shown(code->text).c_str(), shown(code->text).c_str());
  }
  // The tool stays; the program's coordinates of its point change.
  offset_x = x != nullptr ? at_x - x->value * unit() : offset_x;
  offset_y = y != nullptr ? at_y - y->value * unit() : offset_y;
  largest_mm = std::fmax(largest_mm, std::fmax(std::fabs(offset_x), std::fabs(offset_y)));
  return true;
}

// G28, G30: the table's reference point is where the tool started. Named
// axes go there through the point given; none named, both go straight.
bool gcode_reader::state::act_go_to_origin() {
  const word* x = line[word_group::x];
  const word* y = line[word_group::y];
  if (line[word_group::z] != nullptr && x == nullptr && y == nullptr) {
    return true;  // only the Z axis, which the table has not
  }
  double via_x = at_x;
  double via_y = at_y;
  if (!end_point(x, y, via_x, via_y)) {
    return false;
  }
  if ((via_x != at_x || via_y != at_y) && !add_straight(via_x, via_y, word_effect::rapid)) {
    return false;
  }
  const bool both = x == nullptr && y == nullptr;
  const double home_x = both || x != nullptr ? 0.0 : at_x;
  const double home_y = both || y != nullptr ? 0.0 : at_y;
  if (home_x != at_x || home_y != at_y) {
    return add_straight(home_x, home_y, word_effect::rapid);
  }
  return true;
}

bool gcode_reader::state::act_motion() {
  const word* x = line[word_group::x];
  const word* y = line[word_group::y];
  const word* centre = line.centre();
  if (x == nullptr && y == nullptr && centre == nullptr) {
    return true;
  }
  if (motion == word_effect::cancel_motion) {
    const word* first = x != nullptr ? x : (y != nullptr ? y : centre);
    return fail("%s: no motion code (G0, G1, G2, G3) in force", shown(first->text).c_str());
  }
  const bool arc = motion == word_effect::arc_cw || motion == word_effect::arc_ccw;
  if (!arc && centre != nullptr) {
    return fail("%s: %c belongs to G2 or G3", shown(centre->text).c_str(), centre->letter);
  }
  double end_x = 0.0;
  double end_y = 0.0;
  if (!end_point(x, y, end_x, end_y)) {
    return false;
  }
  if (!arc) {
    return add_straight(end_x, end_y, motion);
  }
  // An end on the start but for rounding is the start: a full turn.
  end_x = same_but_rounding(end_x, at_x, largest_mm) ? at_x : end_x;
  end_y = same_but_rounding(end_y, at_y, largest_mm) ? at_y : end_y;
  const bool clockwise = motion == word_effect::arc_cw;
  word named{};
  named.text = clockwise ? "G2" : "G3";
  const word* code = line[word_group::motion];
  gcode_move move;
  move.line = line_number;
  move.x = end_x;
  move.y = end_y;
  move.kind = clockwise ? gcode_move_kind::arc_cw : gcode_move_kind::arc_ccw;
  move.down_by = down_by();
  if (!set_feed(move, clockwise ? "G2" : "G3")) {
    return false;
  }
  if (!arc_centre(code != nullptr ? *code : named, clockwise, end_x, end_y, move) || !add_move(move)) {
    return false;
  }
  ++result.program.summary.arcs;
  at_x = end_x;
  at_y = end_y;
  return true;
}

bool gcode_reader::state::act_stop() {
  const word* code = line[word_group::stopping];
  if (code == nullptr) {
    return true;
  }
  if (code->row->effect == word_effect::end_program) {
    result.program.summary.ended_by_code = true;
    ended = true;
    return true;
  }
  gcode_move move;
  move.kind = code->row->effect == word_effect::stop ? gcode_move_kind::stop
                                                    : gcode_move_kind::optional_stop;
  move.x = at_x;
  move.y = at_y;
  move.line = line_number;
  return add_move(move);
}

std::uint8_t gcode_reader::state::down_by() const {
  return static_cast<std::uint8_t>((z_known && z <= 0.0 ? down_by_z : 0) |
                                   (pen_down ? down_by_m300 : 0) |
                                   (spindle_on && !speed_zero ? down_by_spindle : 0));
}

// The spindle, its speed and the pen act before the line's motion, and the
// height is where the line's move ends.
bool gcode_reader::state::act_lift_words(word_effect special) {
  if (const word* spindle = line[word_group::spindle]) {
    spindle_on = spindle->row->effect == word_effect::spindle_on;
  }
  const word* s = line[word_group::s];
  if (const word* pen = line[word_group::pen]) {
    if (s == nullptr || (s->value != 30.0 && s->value != 50.0)) {
      return fail("%s: M300 takes S30 (tool down) or S50 (tool up)",
                  shown(s != nullptr ? s->text : pen->text).c_str());
    }
    pen_down = s->value == 30.0;
  } else if (s != nullptr) {
    speed_zero = s->value == 0.0;
  }
  const word* height = line[word_group::z];
  if (height == nullptr) {
    return true;
  }
  if (special == word_effect::go_to_origin || special == word_effect::machine_coordinates) {
    z_known = false;  // Z goes home, which is up
    return true;
  }
  // The paper is at the program's Z 0: G92 Z names the height the tool is
  // at, as an absolute Z does.
  const double mm = height->value * unit();
  const bool relative = incremental && special != word_effect::set_position;
  z = relative ? (z_known ? z + mm : mm) : mm;
  z_known = true;
  result.program.summary.z_above |= z > 0.0;
  result.program.summary.z_at_or_below |= z <= 0.0;
  return true;
}

// The words act in the standard order: units and distance mode, a dwell,
// G92 or a return or the motion, then a stop or the end.
bool gcode_reader::state::act() {
  if (word_count == 0) {
    return true;
  }
  if (!sort_words()) {
    return false;
  }
  acted = true;
  if (const word* units = line[word_group::units]) {
    inches = units->row->effect == word_effect::inches;
  }
  if (const word* distance = line[word_group::distance]) {
    incremental = distance->row->effect == word_effect::incremental;
  }
  if (const word* mode = line[word_group::feed_mode]) {
    inverse_time = mode->row->effect == word_effect::inverse_time;
  }
  // An F under G94 is a speed in the units in force, and stays; under G93
  // it belongs to its line's move alone.
  if (const word* f = line[word_group::f]; f != nullptr && !inverse_time) {
    feed_mm_min = f->value * unit();
    feed_given = true;
  }
  const word* non_modal = line[word_group::non_modal];
  const word_effect special = non_modal != nullptr ? non_modal->row->effect : word_effect::state;
  const word* p = line[word_group::p];
  const word* path = line[word_group::path];
  if (p != nullptr && special != word_effect::dwell && !(path != nullptr && path->row->tenths == 640)) {
    return fail("%s: P belongs to G4 (a dwell) or G64", shown(p->text).c_str());
  }
  if (special == word_effect::dwell && !act_dwell()) {
    return false;
  }
  const word* motion_word = line[word_group::motion];
  const bool takes_axes = special == word_effect::set_position || special == word_effect::go_to_origin;
  if (takes_axes && motion_word != nullptr) {
    return fail("%s: %s and %s on one line both take X and Y", shown(motion_word->text).c_str(),
                shown(non_modal->text).c_str(), shown(motion_word->text).c_str());
  }
  const word* xy = line[word_group::x] != nullptr ? line[word_group::x] : line[word_group::y];
  if (special == word_effect::machine_coordinates && xy != nullptr) {
    return fail("%s: the table has no machine coordinates (G53 is read with Z alone)",
                shown(xy->text).c_str());
  }
  const word* centre = line.centre();
  if (takes_axes && centre != nullptr) {
    return fail("%s: %c belongs to G2 or G3", shown(centre->text).c_str(), centre->letter);
  }
  if (motion_word != nullptr) {
    motion = motion_word->row->effect;
  }
  if (!act_lift_words(special)) {
    return false;
  }
  const bool moved = special == word_effect::set_position    ? act_set_position()
                     : special == word_effect::go_to_origin ? act_go_to_origin()
                                                            : act_motion();
  return moved && act_stop();
}

bool gcode_reader::state::next_line() {
  // Tested before counting up, because overflowing a signed integer is undefined.
  if (line_number == std::numeric_limits<std::int32_t>::max()) {
    return fail("more than %d lines", line_number);
  }
  ++line_number;
  return true;
}

// Each step needs the one before it, and the first to fail stops the chain. The line count is set
// beforehand, so the line with the end code is included.
bool gcode_reader::state::read_line(std::string_view line) {
  result.program.summary.lines = line_number;
  return is_text(line) && make_compact(line) && cut_words() && act();
}

gcode_reader::gcode_reader(std::string_view file_name) : state_(std::make_unique<state>()) {
  state_->file_name = std::string(file_name);
}

// Defined here, where state is complete, because unique_ptr must see the whole type to delete it.
gcode_reader::~gcode_reader() = default;

bool gcode_reader::feed(std::string_view text) {
  state& s = *state_;
  while (!s.ended && !text.empty()) {
    if (s.after_carriage_return && text.front() == '\n') {
      text.remove_prefix(1);  // the second half of a CR LF
    }
    s.after_carriage_return = false;
    // A line ends at LF, CR LF or a lone CR (as old systems wrote them);
    // two searches for one byte each are quicker than one for either.
    const std::size_t feed = text.find('\n');
    const std::size_t end = std::min(feed, text.substr(0, feed).find('\r'));
    const std::string_view piece = text.substr(0, end);
    if (s.pending.size() + piece.size() > max_gcode_line_bytes) {
      // Whether it is text at all is worth more to the reader than its length.
      if (!s.next_line()) {
        return false;
      }
      const std::size_t room = max_gcode_line_bytes - s.pending.size();
      s.pending.append(piece.substr(0, room));
      if (s.is_text(s.pending)) {
        s.fail("a line longer than %d bytes", static_cast<int>(max_gcode_line_bytes));
      }
      return false;
    }
    if (end == std::string_view::npos) {
      s.pending.append(piece);
      return true;
    }
    if (!s.next_line()) {
      return false;
    }
    if (s.pending.empty()) {
      s.read_line(piece);
    } else {
      s.pending.append(piece);
      s.read_line(s.pending);
      s.pending.clear();
    }
    s.after_carriage_return = text[end] == '\r';
    text.remove_prefix(end + 1);
  }
  return !s.ended;
}

gcode_reading gcode_reader::finish() {
  state& s = *state_;
  if (!s.ended && !s.pending.empty() && s.next_line()) {
    s.read_line(s.pending);
  }
  if (s.result.error.empty() && s.result.program.summary.straight + s.result.program.summary.arcs == 0) {
    s.line_number = s.line_number > 0 ? s.line_number : 1;
    s.fail("the program makes no move (G0, G1, G2 or G3 with X, Y, I, J or R)");
  }
  if (!s.result.error.empty()) {
    s.result.program = gcode_program{};
  }
  mark_drawn_moves(s.result.program);
  s.result.program.moves.shrink_to_fit();
  return std::move(s.result);
}

gcode_reading read_gcode_text(std::string_view text, std::string_view file_name) {
  gcode_reader reader(file_name);
  // The returned false may mean a proper end code as well as an error, so it is ignored and finish
  // tells them apart.
  reader.feed(text);
  return reader.finish();
}
