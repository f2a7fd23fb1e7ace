// A Value Change Dump of port 10 read, each change of a line handed on.
#include "vcd_reader.h"

#include <bit>
#include <charconv>

namespace pathreplay {
namespace {

bool is_blank(char c) { return c == ' ' || c == '\n' || c == '\t' || c == '\r'; }

// The lines the replay cannot do without.
constexpr int required_lines[] = {stepper_port::X_STEP, stepper_port::X_DIR, stepper_port::X_ON,
                                  stepper_port::Y_STEP, stepper_port::Y_DIR, stepper_port::Y_ON};

// The whole name must match, case included. The result -1 tells end_variable that the variable is
// not one of the port's lines.
int line_named(std::string_view name) {
  for (int line = 0; line < stepper_port::line_count; ++line) {
    if (name == stepper_port::line_names[line]) {
      return line;
    }
  }
  return -1;
}

}  // namespace

// Reports the line of the last word begun, not line_, which may already stand past later newlines
// when finish finds a fault.
void vcd_reader::fail(const std::string& message) const {
  throw input_error(token_line_, message);
}

// Cuts the piece at blanks and hands each whole word to token. A word that reaches the end of the
// piece waits in partial_: the pieces "#1" and "20\n" give the single word "#120".
void vcd_reader::feed(std::string_view piece) {
  const char* at = piece.data();
  const char* const end = at + piece.size();
  while (at != end) {
    if (is_blank(*at)) {
      // A word that filled the last piece to its end is known to be whole only once this blank
      // follows it.
      if (!partial_.empty()) {
        token(partial_);
        partial_.clear();
      }
      line_ += *at == '\n' ? 1 : 0;
      line_started_ = *at != '\n';
      ++at;
      continue;
    }
    line_started_ = true;
    const char* word_end = at;
    while (word_end != end && !is_blank(*word_end)) {
      ++word_end;
    }
    const std::string_view word(at, static_cast<std::size_t>(word_end - at));
    if (partial_.empty()) {
      token_line_ = line_;
    }
    // Checked before anything is appended, so partial_ never outgrows the limit however the dump
    // is cut into pieces.
    if (partial_.size() + word.size() > longest_input_text) {
      fail("a word of more than " + std::to_string(longest_input_text) + " characters: \"" +
           shown_line(partial_.empty() ? word : std::string_view(partial_)) + "\"");
    }
    if (word_end == end) {
      partial_ += word;  // the next piece may go on with it
    } else if (partial_.empty()) {
      token(word);
    } else {
      partial_ += word;
      token(partial_);
      partial_.clear();
    }
    at = word_end;
  }
}

// Call after the last feed. The tests run in order and only the first that applies is recorded. An
// unfinished word is dropped, not handed to token, since "#12" may have been the start of "#120".
void vcd_reader::finish() {
  // A fault at the end is shown at the line of the last word.
  if (!definitions_done_) {
    fail("the dump ends before $enddefinitions");
  }
  if (!partial_.empty()) {
    // The file stops in the middle of a word: what it was is unknown.
    early_ = {token_line_,
              "the line stops without a newline, in the middle of a word; "
              "replayed up to the word before"};
    partial_.clear();
  } else if (section_ != section::changes) {
    early_ = {token_line_,
              "the dump stops inside a section, before its $end; replayed as far as it goes"};
  } else if (changed_since_stamp_) {
    early_ = {token_line_,
              "no time stamp follows the last changes, as when the program writing the dump "
              "is stopped before its end; replayed as far as it goes"};
  }
}

// section_ decides what a word means, and the word may move section_ on for the next one. feed
// hands over no empty word, so text[0] exists.
void vcd_reader::token(std::string_view text) {
  switch (section_) {
    case section::declarations:
      declaration_keyword(text);
      return;
    case section::skip:
      if (text == "$end") {
        section_ = after_skip_;
        // A $comment among the changes also returns to that section; definitions_done_ keeps the
        // check below to the end of the definitions.
        if (section_ == section::changes && !definitions_done_) {
          definitions_done_ = true;
          for (const int line : required_lines) {
            if ((declared_lines_ & (1U << static_cast<unsigned>(line))) == 0) {
              fail(std::string("declares no 1-bit variable ") + stepper_port::line_names[line] +
                   ": not a dump of the table's port");
            }
          }
        }
      }
      return;
    case section::variable:
      if (text == "$end") {
        // Words beyond the array's six are dropped. The count still tells four words from more,
        // which is what end_variable needs.
        end_variable();
      } else if (variable_words_ < variable_.size()) {
        variable_[variable_words_++] = text;
      }
      return;
    case section::vector_value:
      // The section must be restored before set runs, because set treats a value differently in
      // the first dump and under $dumpoff.
      section_ = after_skip_;
      set(text, vector_value_.size() == 1 ? vector_value_[0] : 'v', true);
      return;
    case section::changes:
      if (text[0] == '#') {
        std::uint64_t time = 0;
        const auto [next, error] = std::from_chars(text.data() + 1, text.data() + text.size(), time);
        // The number must fill the word: "#12x" stops at the x and is refused, as is a time too
        // large for 64 bits.
        if (error != std::errc() || next != text.data() + text.size() || text.size() == 1) {
          fail("not a time stamp: \"" + shown_line(text) + "\"");
        }
        // A repeated time stamp passes; only a smaller one is refused.
        if (timed_ && time < time_) {
          fail("time goes back, from #" + std::to_string(time_) + " to #" + std::to_string(time));
        }
        time_ = time;
        timed_ = true;
        changed_since_stamp_ = false;
        return;
      }
      if (text == "$dumpvars" || text == "$dumpall" || text == "$dumpon") {
        // dumped_ is also set once a change of a port line has been handled, so a dump after that
        // is compared with the replay's levels instead of setting the start.
        section_ = dumped_ ? section::dump : section::first_dump;
        return;
      }
      if (text == "$dumpoff") {
        section_ = section::dump_off;
        return;
      }
      if (text == "$comment") {
        after_skip_ = section::changes;
        section_ = section::skip;
        return;
      }
      change(text);
      return;
    case section::first_dump:
    case section::dump:
    case section::dump_off:
      if (text == "$end") {
        // The starting levels are handed over together at the $end, so they do not reach the
        // replay as separate writes.
        if (section_ == section::first_dump) {
          replay_.start_levels(levels_);
        }
        dumped_ = true;
        section_ = section::changes;
        return;
      }
      change(text);
      return;
  }
}

void vcd_reader::declaration_keyword(std::string_view text) {
  if (text == "$var") {
    section_ = section::variable;
    variable_words_ = 0;
    return;
  }
  if (text.empty() || text[0] != '$' || text == "$end") {
    fail("expected a declaration ($var, $scope, $timescale, ...), found \"" +
         shown_line(text) + "\"");
  }
  // $enddefinitions, and the text of $scope, $upscope, $timescale,
  // $date, $version, $comment and any other keyword up to its $end.
  after_skip_ = text == "$enddefinitions" ? section::changes : section::declarations;
  section_ = section::skip;
}

void vcd_reader::end_variable() {
  section_ = section::declarations;
  // "$var wire 1 ! X_STEP $end" leaves the four words "wire", "1", "!" and "X_STEP", at indexes 0
  // to 3.
  if (variable_words_ < 4) {
    fail("a $var declaration needs a type, a size, an identifier and a name");
  }
  const std::string& identifier = variable_[2];
  const int line = variable_words_ == 4 ? line_named(variable_[3]) : -1;  // no bit index
  // Counts distinct identifiers, so another name for a known identifier is still accepted at the
  // limit.
  if (declared_.size() == most_variables && declared_.count(identifier) == 0) {
    fail("more than " + std::to_string(most_variables) +
         " variables declared: not a dump of the table's port");
  }
  // Other variables are entered too, with 0, so that lines_of can tell their changes from those of
  // an undeclared identifier.
  port_levels& lines = declared_[identifier];  // 0 for a new identifier
  if (line < 0) {
    return;  // not one of the port's lines
  }
  const port_levels bit = 1U << static_cast<unsigned>(line);
  if (variable_[1] != "1") {
    fail(std::string(stepper_port::line_names[line]) + " is declared " + variable_[1] +
         " bits wide: a line is 1 bit");
  }
  if ((declared_lines_ & bit) != 0) {
    fail(std::string(stepper_port::line_names[line]) + " is declared twice");
  }
  declared_lines_ |= bit;
  lines |= bit;
  if (identifier.size() == 1 &&
      static_cast<unsigned char>(identifier[0]) < lines_by_char_.size()) {
    lines_by_char_[static_cast<unsigned char>(identifier[0])] =
        static_cast<unsigned short>(lines + 1);
  }
}

// The table spares the port's one-character identifiers a string and a map lookup. An entry of 0
// decides nothing, and the map then answers.
port_levels vcd_reader::lines_of(std::string_view identifier) const {
  if (identifier.size() == 1 &&
      static_cast<unsigned char>(identifier[0]) < lines_by_char_.size()) {
    const unsigned entry = lines_by_char_[static_cast<unsigned char>(identifier[0])];
    if (entry > 0) {
      return entry - 1;
    }
  }
  const auto found = declared_.find(std::string(identifier));
  if (found == declared_.end()) {
    fail("value change of an undeclared identifier \"" + shown_line(identifier) + "\"");
  }
  return found->second;
}

void vcd_reader::change(std::string_view text) {
  switch (text[0]) {
    case '0':
    case '1':
    case 'x':
    case 'X':
    case 'z':
    case 'Z':
      if (text.size() == 1) {
        fail("a value without an identifier: \"" + shown_line(text) + "\"");
      }
      set(text.substr(1), text[0], false);
      return;
    case 'b':
    case 'B':
    case 'r':
    case 'R':
      // A real keeps its r, so "r1" is two characters and cannot pass for a level. "b1" leaves
      // "1", which can; "b01" leaves "01", which cannot.
      vector_value_ = text.substr(text[0] == 'b' || text[0] == 'B' ? 1 : 0);
      // A vector may stand inside a dump, so its identifier must lead back to that section.
      after_skip_ = section_;
      section_ = section::vector_value;
      return;
    default:
      fail("not a value change: \"" + shown_line(text) + "\"");
  }
}

void vcd_reader::set(std::string_view identifier, char value, bool vector) {
  // Looked up before any return, so an undeclared identifier is refused even under $dumpoff.
  const port_levels lines = lines_of(identifier);
  changed_since_stamp_ = true;
  if (lines == 0 || section_ == section::dump_off) {
    return;
  }
  // Reached only for the port's lines; other variables may be x, z or wider than a bit.
  if (value != '0' && value != '1') {
    const std::string name = stepper_port::line_names[std::countr_zero(lines)];
    fail(name + (vector ? " gets a value that is not 0 or 1"
                        : " gets the level " + std::string(1, value) +
                              ": the replay needs 0 or 1"));
  }
  const int level = value - '0';
  if (section_ == section::first_dump) {
    levels_ = level != 0 ? (levels_ | lines) : (levels_ & ~lines);
    return;
  }
  dumped_ = true;  // a later $dumpvars is no longer the start
  // Lines that share the identifier change in the wiring's order.
  for (port_levels rest = lines; rest != 0; rest &= rest - 1) {
    const int line = std::countr_zero(rest);
    // Dumps repeat values that have not changed; only a real change of level is written.
    if (((replay_.levels() >> static_cast<unsigned>(line)) & 1U) != static_cast<unsigned>(level)) {
      replay_.write(line, level);
    }
  }
}

}  // namespace pathreplay
