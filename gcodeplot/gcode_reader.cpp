// The G-code reader: lines cut from the text as it comes, each line made
// compact (comments and white space dropped, letters in upper case), cut
// into words, and the words acted on with the modal state of the lines
// before. The first fault ends the reading; nothing is guessed.
#include "gcode_reader.h"

#include <charconv>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <iterator>
#include <limits>
#include <string>
#include <system_error>

namespace {

enum class motion_mode { none, rapid, line, arc_cw, arc_ccw };

// The text is a view into state::compact, so a word is good only until make_compact starts the
// next line.
struct word {
  char letter = 0;        // upper case
  double value = 0.0;
  std::string_view text;  // as written, without white space, upper case
};

// What a G code does; codes are held in tenths (G91.1 is 911).
enum class g_group { motion, non_modal, plane, units, distance, arc_distance, feed_mode,
                     cutter, tool_length, coordinates, path, count };

struct g_code {
  int tenths;
  g_group group;
};

// Tenths keep G4 (40) apart from G40 (400) and let G91.1 be a whole number. The group decides
// which codes exclude each other on a line: G90 and G91 clash, G90 and G91.1 do not.
constexpr g_code g_codes[] = {
    {0, g_group::motion},         {10, g_group::motion},     {20, g_group::motion},
    {30, g_group::motion},        {800, g_group::motion},    {40, g_group::non_modal},
    {920, g_group::non_modal},    {170, g_group::plane},     {200, g_group::units},
    {210, g_group::units},        {900, g_group::distance},  {910, g_group::distance},
    {911, g_group::arc_distance}, {940, g_group::feed_mode}, {400, g_group::cutter},
    {490, g_group::tool_length},  {540, g_group::coordinates}, {610, g_group::path},
    {640, g_group::path},
};

constexpr double mm_per_inch = 25.4;

// The letters a line may hold once each, besides G and M.
constexpr const char* value_letters = "XYIJRPNZFST";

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

// The motion mode, units, distance mode, position and offsets carry over from line to line;
// compact and words are rebuilt for each one. Positions are kept in table millimetres whatever
// units the program uses, so a switch between G20 and G21 needs no conversion of them.
struct gcode_reader::state {
  std::string file_name;
  std::string pending;          // the start of a line whose end has not come yet
  std::int32_t line_number = 0; // of the line being read
  bool ended = false;           // by an error or by the end code
  gcode_reading result;

  motion_mode motion = motion_mode::none;
  bool inches = false;
  bool incremental = false;
  double at_x = 0.0;            // where the tool stands, table mm
  double at_y = 0.0;
  double offset_x = 0.0;        // table = program + offset (G92)
  double offset_y = 0.0;

  std::string compact;          // the current line: no comments, no white space
  word words[64];               // the current line's words
  int word_count = 0;

  // "FILE:LINE: message"; ends the reading.
  bool fail(const char* format, ...);

  bool next_line();
  bool read_line(std::string_view line);
  bool is_text(std::string_view line);
  bool make_compact(std::string_view line);
  bool cut_words();
  bool act();
  bool add_move(const gcode_move& move);
  bool arc_centre(const word& motion_word, bool clockwise, const word* i, const word* j,
                  const word* r, double end_x, double end_y, gcode_move& move);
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

// Works on the raw line, so a control byte is refused even inside a comment. Bytes from 0x80 up
// pass here, which lets comments hold accented text; make_compact refuses them elsewhere.
bool gcode_reader::state::is_text(std::string_view line) {
  for (const char c : line) {
    if (is_binary(static_cast<unsigned char>(c))) {
      return fail("byte 0x%02X: this is not a text file",
                  static_cast<unsigned>(static_cast<unsigned char>(c)));
    }
  }
  return true;
}

// Leaves compact empty for a blank line, a comment line or a mark line; cut_words then finds no
// words and act changes nothing. A '%' further along a line is copied like any other character,
// and cut_words refuses it.
bool gcode_reader::state::make_compact(std::string_view line) {
  compact.clear();
  std::size_t i = 0;
  while (i < line.size() && is_space(static_cast<unsigned char>(line[i]))) {
    ++i;
  }
  if (i < line.size() && line[i] == '%') {
    return true;  // a program's start or end mark
  }
  for (; i < line.size(); ++i) {
    const char c = line[i];
    if (c == ';') {
      break;
    }
    if (c == '(') {
      // The first closing parenthesis ends the comment, so comments do not nest. A semicolon
      // inside parentheses is skipped with the rest, and a parenthesis after a semicolon is never
      // reached.
      const std::size_t close = line.find(')', i);
      if (close == std::string_view::npos) {
        return fail("%s: a comment not closed on its line", shown(line.substr(i)).c_str());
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

// Cuts compact from left to right with no separators needed: "G1X-.5" gives G with 1 and X with
// -0.5. The shape of a number is checked by hand first, so from_chars is handed only a sign,
// digits and a point, and the end it reports need not be looked at.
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
    std::size_t number = i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
      ++i;
    }
    // Digits on both sides of the point go into one count, so "5." and ".5" pass while "." and "-"
    // alone are refused.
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
      // "XNAN" would otherwise be reported as a missing number, which hides what the program that
      // wrote it did.
      const std::string_view rest = text.substr(start + 1, 3);
      if (rest == "NAN" || rest == "INF") {
        return fail("%s: not a finite number", shown(text.substr(start, 4)).c_str());
      }
      return fail("%c: a number must follow the letter", letter);
    }
    // Tested after the number and before the word is stored, so "X1E5" is refused as a whole
    // instead of being taken as X1 followed by an unknown word E5.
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
    if (text[number] == '+') {
      ++number;  // from_chars takes no plus sign
    }
    const auto parsed = std::from_chars(text.data() + number, text.data() + i, w.value);
    // The bound holds for each word's number as written, before any conversion from inches; act
    // checks the resulting position again in millimetres.
    if (parsed.ec != std::errc() || !std::isfinite(w.value) || std::fabs(w.value) > max_gcode_mm) {
      return fail("%s: a number beyond %g", shown(w.text).c_str(), max_gcode_mm);
    }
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

// Fills only the centre of move and needs at_x and at_y to be still the arc's start, so act calls
// it before moving the tool. The end point comes in already in table millimetres, while I, J and R
// are still in program units and are scaled here.
bool gcode_reader::state::arc_centre(const word& motion_word, bool clockwise, const word* i,
                                     const word* j, const word* r, double end_x, double end_y,
                                     gcode_move& move) {
  const double unit = inches ? mm_per_inch : 1.0;
  if (r != nullptr && (i != nullptr || j != nullptr)) {
    return fail("%s: R and I or J on one line", shown(r->text).c_str());
  }
  if (r == nullptr && i == nullptr && j == nullptr) {
    return fail("%s: an arc needs its centre (I and J) or its radius (R)", shown(motion_word.text).c_str());
  }
  if (r == nullptr) {
    // An offset left out counts as 0, so "G2 I5" from the origin has its centre at (5, 0). With no
    // X or Y the end equals the start, both radii agree, and the move is a full circle.
    move.centre_x = at_x + (i != nullptr ? i->value * unit : 0.0);
    move.centre_y = at_y + (j != nullptr ? j->value * unit : 0.0);
    const double start_radius = std::hypot(at_x - move.centre_x, at_y - move.centre_y);
    if (start_radius == 0.0) {
      return fail("%s: an arc of radius 0 (I and J both 0)", shown(motion_word.text).c_str());
    }
    const double end_radius = std::hypot(end_x - move.centre_x, end_y - move.centre_y);
    // The share of the radius matters only for large arcs: at 1,000,000 mm it adds 0.001 to the
    // 0.005 mm.
    const double allowed = arc_end_tolerance_mm + 1e-9 * start_radius;
    // Written as a negated comparison so that a NaN would be refused too.
    if (!(std::fabs(end_radius - start_radius) <= allowed)) {
      return fail("%s: the end is %.4f mm off the arc's circle (radius %.4f mm; at most %g mm)",
                  shown(motion_word.text).c_str(), std::fabs(end_radius - start_radius),
                  start_radius, allowed);
    }
    return true;
  }
  const double radius = r->value * unit;
  if (radius == 0.0) {
    return fail("%s: an arc of radius 0", shown(r->text).c_str());
  }
  const double dx = end_x - at_x;
  const double dy = end_y - at_y;
  const double distance = std::hypot(dx, dy);
  // With equal ends the chord has no direction, so infinitely many circles fit; it would also make
  // the divisions by distance below fail.
  if (distance == 0.0) {
    return fail("%s: a full circle cannot be given by R (give its centre with I and J)",
                shown(r->text).c_str());
  }
  const double half = distance / 2.0;
  // A half chord may exceed the radius by the tolerance: R5 with ends 10.004 mm apart has a half
  // of 5.002 and passes. The square root would then get a negative number, so it is held at 0 and
  // the centre falls on the chord's middle.
  if (half > std::fabs(radius) + arc_end_tolerance_mm) {
    return fail("%s: the end is %.4f mm from the start, farther than twice the radius",
                shown(r->text).c_str(), distance);
  }
  // The centre lies on the perpendicular bisector of the chord: right of
  // the chord for a clockwise arc of at most half a turn, left for an
  // anticlockwise one; a negative R asks for the longer arc, the other side.
  const double height = std::sqrt(std::fmax(0.0, radius * radius - half * half));
  // From (0, 0) to (8, 0) with R5, half is 4 and height 3. G2 takes the right side, giving the
  // centre (4, -3); G2 with R-5, or G3 with R5, gives (4, 3).
  const bool right = clockwise == (radius > 0.0);
  const double side = right ? 1.0 : -1.0;
  move.centre_x = (at_x + end_x) / 2.0 + side * height * (dy / distance);
  move.centre_y = (at_y + end_y) / 2.0 - side * height * (dx / distance);
  return true;
}

// Sorts all words into slots before acting on any, so their order on the line does not matter: "X1
// G20" moves to one inch. The actions then run in a fixed order: units and distance mode, dwell,
// G92 or motion, end code. A line refused halfway may leave counters and modes changed, which does
// no harm because finish drops the program after an error.
bool gcode_reader::state::act() {
  const word* group[static_cast<int>(g_group::count)] = {};
  const word* value[11] = {};
  const word* end_code = nullptr;
  gcode_summary& summary = result.program.summary;

  for (int k = 0; k < word_count; ++k) {
    const word& w = words[k];
    if (w.letter == 'G') {
      const double tenths = std::round(w.value * 10.0);
      const g_code* known = nullptr;
      // Only rounding noise is allowed around a whole tenth: G17.05 gives 170.5, which is half a
      // tenth off, and matches nothing.
      if (std::fabs(w.value * 10.0 - tenths) < 1e-6) {
        for (const g_code& code : g_codes) {
          known = code.tenths == tenths ? &code : known;
        }
      }
      if (known == nullptr) {
        if (tenths == 180.0 || tenths == 190.0) {
          return fail("%s: the table draws in the XY plane (G17) only", shown(w.text).c_str());
        }
        return fail("%s: a G code this table does not know", shown(w.text).c_str());
      }
      // One slot per group, taken by reference so that the test and the store use the same entry.
      // A second code of the group is refused even when it repeats the first.
      const word*& slot = group[static_cast<int>(known->group)];
      if (slot != nullptr) {
        return fail("%s: %s and %s on one line", shown(w.text).c_str(), shown(slot->text).c_str(),
                    shown(w.text).c_str());
      }
      slot = &w;
      if (known->group != g_group::motion && known->group != g_group::non_modal) {
        ++summary.state_codes;
      } else if (known->tenths == 800) {
        ++summary.state_codes;
      }
    } else if (w.letter == 'M') {
      // Only noted here: "G1 X5 M2" still makes its move, and the reading ends at the bottom of
      // act.
      if (w.value == 2.0 || w.value == 30.0) {
        end_code = &w;
      } else if (w.value >= 3.0 && w.value <= 9.0 && w.value == std::floor(w.value)) {
        // M3 lands on its own entry and M9 six further on, which relies on ignored_word listing M3
        // to M9 without gaps.
        ++summary.ignored[static_cast<int>(ignored_word::M3) + static_cast<int>(w.value) - 3];
      } else {
        return fail("%s: an M code this table does not know", shown(w.text).c_str());
      }
    } else {
      // The position found in value_letters is the slot number, so the fixed indices below depend
      // on the order of that string. N is accepted and then left unused.
      const char* slot_letter = std::char_traits<char>::find(value_letters, 11, w.letter);
      if (slot_letter == nullptr) {
        return fail("%s: a word this table does not know", shown(w.text).c_str());
      }
      const word*& slot = value[slot_letter - value_letters];
      if (slot != nullptr) {
        return fail("%s: %c twice on one line", shown(w.text).c_str(), w.letter);
      }
      slot = &w;
    }
  }
  const word* x = value[0];
  const word* y = value[1];
  const word* i = value[2];
  const word* j = value[3];
  const word* r = value[4];
  const word* p = value[5];
  for (int k = 7; k < 11; ++k) {  // Z F S T
    summary.ignored[k - 7] += value[k] != nullptr ? 1 : 0;
  }

  if (const word* units = group[static_cast<int>(g_group::units)]) {
    inches = units->value == 20.0;
  }
  if (const word* distance = group[static_cast<int>(g_group::distance)]) {
    incremental = distance->value == 91.0;
  }
  const word* non_modal = group[static_cast<int>(g_group::non_modal)];
  const bool dwell = non_modal != nullptr && non_modal->value == 4.0;
  const bool set_position = non_modal != nullptr && non_modal->value == 92.0;
  const word* path = group[static_cast<int>(g_group::path)];
  if (p != nullptr && !dwell && !(path != nullptr && path->value == 64.0)) {
    return fail("%s: P belongs to G4 (a dwell) or G64", shown(p->text).c_str());
  }
  // A dwell is stored as a move at the tool's place, ahead of any motion on the same line, so "G4
  // P1 G1 X5" waits first and then moves.
  if (dwell) {
    if (p == nullptr) {
      return fail("%s: a dwell needs its time in seconds (P)", shown(non_modal->text).c_str());
    }
    if (!(p->value >= 0.0 && p->value <= max_gcode_dwell_seconds)) {
      return fail("%s: a dwell of 0 to %g seconds", shown(p->text).c_str(), max_gcode_dwell_seconds);
    }
    gcode_move move;
    move.kind = gcode_move_kind::dwell;
    move.x = at_x;
    move.y = at_y;
    move.centre_x = p->value;
    move.line = line_number;
    ++summary.dwells;
    summary.dwell_seconds += p->value;
    if (!add_move(move)) {
      return false;
    }
  }

  const word* motion_word = group[static_cast<int>(g_group::motion)];
  if (set_position && motion_word != nullptr) {
    return fail("%s: %s and %s on one line both take X and Y", shown(motion_word->text).c_str(),
                shown(non_modal->text).c_str(), shown(motion_word->text).c_str());
  }
  // Stands for whichever of I, J and R came, both to detect one where it does not belong and to
  // name it in the message.
  const word* centre_word = i != nullptr ? i : (j != nullptr ? j : r);
  const double unit = inches ? mm_per_inch : 1.0;
  // With the tool at 30 mm on the table, "G92 X10" makes offset_x 20, and a later absolute X15
  // goes to 35 mm. An axis not named keeps its offset.
  if (set_position) {
    if (centre_word != nullptr) {
      return fail("%s: %c belongs to G2 or G3", shown(centre_word->text).c_str(), centre_word->letter);
    }
    if (x == nullptr && y == nullptr) {
      return fail("%s: G92 needs X or Y", shown(non_modal->text).c_str());
    }
    // The tool stays; the program's coordinates of its point change.
    offset_x = x != nullptr ? at_x - x->value * unit : offset_x;
    offset_y = y != nullptr ? at_y - y->value * unit : offset_y;
  }
  if (motion_word != nullptr) {
    const int code = static_cast<int>(motion_word->value);
    motion = motion_word->value == 80.0 ? motion_mode::none
             : code == 0                ? motion_mode::rapid
             : code == 1                ? motion_mode::line
             : code == 2                ? motion_mode::arc_cw
                                        : motion_mode::arc_ccw;
  }
  // A motion code alone only sets the mode and stores no move, while "X5" alone repeats the mode
  // in force. A G92 line is kept out because its X and Y have already been used.
  if (!set_position && (x != nullptr || y != nullptr || centre_word != nullptr)) {
    const word* first = x != nullptr ? x : (y != nullptr ? y : centre_word);
    if (motion == motion_mode::none) {
      return fail("%s: no motion code (G0, G1, G2, G3) in force", shown(first->text).c_str());
    }
    const bool arc = motion == motion_mode::arc_cw || motion == motion_mode::arc_ccw;
    if (!arc && centre_word != nullptr) {
      return fail("%s: %c belongs to G2 or G3", shown(centre_word->text).c_str(), centre_word->letter);
    }
    gcode_move move;
    move.line = line_number;
    move.x = at_x;
    move.y = at_y;
    const word* axis[2] = {x, y};
    double* end[2] = {&move.x, &move.y};
    const double offset[2] = {offset_x, offset_y};
    // Each end starts at the tool's place, so an axis not named stays put. Incremental distances
    // add to it and ignore the G92 offset; absolute ones get the offset: X2 in inches with an
    // offset of 10 mm ends at 60.8 mm.
    for (int k = 0; k < 2; ++k) {
      if (axis[k] != nullptr) {
        const double mm = axis[k]->value * unit;
        *end[k] = incremental ? *end[k] + mm : mm + offset[k];
        // Checked on the sum, since many small incremental moves could otherwise walk past the
        // bound that each number keeps.
        if (!(std::fabs(*end[k]) <= max_gcode_mm)) {
          return fail("%s: the tool would stand beyond %g mm", shown(axis[k]->text).c_str(),
                      max_gcode_mm);
        }
      }
    }
    if (arc) {
      const bool clockwise = motion == motion_mode::arc_cw;
      word named{};
      named.text = clockwise ? "G2" : "G3";
      if (!arc_centre(motion_word != nullptr ? *motion_word : named, clockwise, i, j, r, move.x,
                      move.y, move)) {
        return false;
      }
      move.kind = clockwise ? gcode_move_kind::arc_cw : gcode_move_kind::arc_ccw;
      ++summary.arcs;
    } else {
      move.kind = motion == motion_mode::rapid ? gcode_move_kind::rapid : gcode_move_kind::line;
      ++summary.straight;
      summary.rapid += motion == motion_mode::rapid ? 1 : 0;
    }
    if (!add_move(move)) {
      return false;
    }
    // The tool moves only once the move is stored, as the arc's centre was worked out from its old
    // place.
    at_x = move.x;
    at_y = move.y;
  }
  if (end_code != nullptr) {
    summary.ended_by_code = true;
    ended = true;
  }
  return true;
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

// A line lying wholly in one piece is read in place; only a split one is gathered in pending. Fed
// "G1 X" and then "5\nX6\n", it joins the first line in pending and reads the second straight from
// the text.
bool gcode_reader::feed(std::string_view text) {
  state& s = *state_;
  while (!s.ended && !text.empty()) {
    const std::size_t end = text.find('\n');
    const std::string_view piece = text.substr(0, end);
    // Keeps pending at or below the limit, so the subtraction for room cannot wrap. The test runs
    // before the line end is looked for in later pieces, so an endless line cannot fill memory.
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
    // What read_line returns is not needed: a failure or an end code sets ended, which stops the
    // loop.
    if (s.pending.empty()) {
      s.read_line(piece);
    } else {
      s.pending.append(piece);
      s.read_line(s.pending);
      s.pending.clear();
    }
    text.remove_prefix(end + 1);
  }
  return !s.ended;
}

// To be called once, after the last feed, since it moves the result out. A line still in pending
// is read only if nothing has ended the reading.
gcode_reading gcode_reader::finish() {
  state& s = *state_;
  if (!s.ended && !s.pending.empty() && s.next_line()) {
    s.read_line(s.pending);
  }
  // Dwells do not count as motion, so a program of nothing but G4 is refused.
  if (s.result.error.empty() && s.result.program.summary.straight + s.result.program.summary.arcs == 0) {
    // An empty text has no line yet, and messages count lines from 1.
    s.line_number = s.line_number > 0 ? s.line_number : 1;
    s.fail("the program makes no move (G0, G1, G2 or G3 with X, Y, I, J or R)");
  }
  // The caller gets either a whole program or an error, never the moves read before the fault.
  if (!s.result.error.empty()) {
    s.result.program = gcode_program{};
  }
  s.result.program.moves.shrink_to_fit();
  // The move must be spelled out: result is a member, and gcode_moves cannot be copied.
  return std::move(s.result);
}

gcode_reading read_gcode_text(std::string_view text, std::string_view file_name) {
  gcode_reader reader(file_name);
  // The returned false may mean a proper end code as well as an error, so it is ignored and finish
  // tells them apart.
  reader.feed(text);
  return reader.finish();
}
