// The board call log read line by line, each call handed on.
#include "log_reader.h"

#include <charconv>
#include <cstring>

#include "stepper_port.h"

namespace pathreplay {
namespace {

constexpr std::string_view write_prefix = "cbDBitOut 0 10 ";
constexpr std::string_view bit_out = "cbDBitOut";
constexpr std::string_view config_port = "cbDConfigPort";
constexpr std::string_view error_handling = "cbErrHandling";
constexpr std::string_view revision = "cbDeclareRevision";
constexpr std::string_view call_names[] = {bit_out, config_port, error_handling, revision};
constexpr std::string_view refusal_mark = " refused ";

// Reads the numbers of a call, each after one blank, to the end of the
// text: false when the text is anything else.
template <std::size_t count>
bool read_numbers(std::string_view text, int (&numbers)[count]) {
  const char* at = text.data();
  const char* const end = text.data() + text.size();
  for (int& number : numbers) {
    if (at == end || *at != ' ') {
      return false;
    }
    ++at;
    const auto [next, error] = std::from_chars(at, end, number);
    if (error != std::errc() || next == at) {
      return false;
    }
    at = next;
  }
  return at == end;
}

bool starts_with(std::string_view text, std::string_view word) {
  return text.substr(0, word.size()) == word;
}

[[noreturn]] void not_a_call(std::int64_t line, std::string_view text) {
  throw input_error(line, "not a call of the board library: \"" +
                              shown_line(text) + "\"");
}

// Whether a word can be a number of a call, or the start of one.
bool number_characters(std::string_view word) {
  return word.find_first_not_of("0123456789+-.eE") == std::string_view::npos;
}

// Whether text can be the start of a call's line cut off anywhere: the
// start of a call's name, or a name and then single-blank separated
// numbers and the words "refused" and "null", the last of them possibly
// cut short.
bool could_begin_a_call(std::string_view text) {
  for (const std::string_view name : call_names) {
    if (starts_with(name, text)) {
      return true;
    }
    if (!starts_with(text, name) || text.size() == name.size() || text[name.size()] != ' ') {
      continue;
    }
    std::string_view rest = text.substr(name.size() + 1);
    for (;;) {
      const std::size_t blank = rest.find(' ');
      const std::string_view word = rest.substr(0, blank);
      if (blank == std::string_view::npos) {
        return number_characters(word) || starts_with("refused", word) ||
               starts_with("null", word);
      }
      if (word.empty() || !(number_characters(word) || word == "refused" || word == "null")) {
        return false;
      }
      rest.remove_prefix(blank + 1);
    }
  }
  return false;
}

}  // namespace

void log_reader::too_long(std::int64_t line, std::string_view start) const {
  throw input_error(line, "not a call of the board library: a line of more than " +
                                    std::to_string(longest_input_text) + " characters, \"" +
                                    shown_line(start) + "\"");
}

void log_reader::feed(std::string_view piece) {
  if (!partial_.empty()) {
    const std::size_t end = piece.find('\n');
    const std::size_t taken = end == std::string_view::npos ? piece.size() : end;
    if (partial_.size() + taken > longest_input_text) {
      too_long(lines_ + 1, partial_);
    }
    partial_ += piece.substr(0, taken);
    if (end == std::string_view::npos) {
      return;
    }
    line(partial_);
    partial_.clear();
    piece.remove_prefix(end + 1);
  }
  const char* at = piece.data();
  const char* const end = piece.data() + piece.size();
  while (at != end) {
    const auto* const newline =
        static_cast<const char*>(std::memchr(at, '\n', static_cast<std::size_t>(end - at)));
    if (newline == nullptr) {
      const std::string_view rest(at, static_cast<std::size_t>(end - at));
      if (rest.size() > longest_input_text) {
        too_long(lines_ + 1, rest);
      }
      partial_.assign(rest);
      return;
    }
    line(std::string_view(at, static_cast<std::size_t>(newline - at)));
    at = newline + 1;
  }
}

void log_reader::finish() {
  if (!partial_.empty()) {
    // The log stops in the middle of a line: a call cut short (its
    // program stopped while writing it). What it was is unknown.
    if (!could_begin_a_call(partial_)) {
      not_a_call(lines_ + 1, partial_);
    }
    early_ = {lines_ + 1,
              "the line stops without a newline, in the middle of a call; "
              "replayed up to the line before"};
    partial_.clear();
  }
  if (early_.line == 0 && walking_) {
    early_ = {lines_,
              "the last run makes pulses and does not switch the drivers off after them, as "
              "when its program is stopped in the middle of its walk; replayed as far as it "
              "goes"};
  }
  if (lines_ == 0) {
    throw early_.line != 0
        ? input_error(1, "the log holds no whole call: its only line stops without a newline")
        : input_error(0, "the log is empty: it holds no call");
  }
}

// A write the board carried out. A pulse while a driver is on starts a
// walk; both drivers switched off end it.
void log_reader::write(int line, int level) {
  constexpr port_levels drivers = (1U << stepper_port::X_ON) | (1U << stepper_port::Y_ON);
  replay_.write(line, level);
  if (line == stepper_port::X_STEP || line == stepper_port::Y_STEP ||
      line == stepper_port::X_ON || line == stepper_port::Y_ON) {
    const bool driver_on = (replay_.levels() & drivers) != 0;
    const bool step = line == stepper_port::X_STEP || line == stepper_port::Y_STEP;
    walking_ = driver_on && (walking_ || (step && level == 1));
  }
}

void log_reader::line(std::string_view text) {
  ++lines_;
  // The write of a plotter run, "cbDBitOut 0 10 L V": most of every log.
  if (text.size() == write_prefix.size() + 3 && starts_with(text, write_prefix) &&
      text[write_prefix.size() + 1] == ' ') {
    const char line = text[write_prefix.size()];
    const char level = text[write_prefix.size() + 2];
    if (line >= '0' && line <= '7' && (level == '0' || level == '1') && configured_) {
      write(line - '0', level - '0');
      return;
    }
  }
  if (text.size() > longest_input_text) {
    too_long(lines_, text);
  }
  other_call(text);
}

void log_reader::other_call(std::string_view text) {
  // A refused call: the call as usual, then " refused CODE".
  std::string_view call = text;
  const std::size_t mark = text.rfind(refusal_mark);
  const bool refused = mark != std::string_view::npos;
  if (refused) {
    const std::string_view code = text.substr(mark + refusal_mark.size());
    int value = 0;
    const auto [next, error] = std::from_chars(code.data(), code.data() + code.size(), value);
    if (code.empty() || error != std::errc() || next != code.data() + code.size()) {
      not_a_call(lines_, text);
    }
    call = text.substr(0, mark);
  }
  if (starts_with(call, bit_out)) {
    int n[4];  // board, port, line, level
    if (!read_numbers(call.substr(bit_out.size()), n)) {
      not_a_call(lines_, text);
    }
    if (!refused && configured_ && n[0] == stepper_port::board && n[1] == stepper_port::port &&
        n[2] >= 0 && n[2] < stepper_port::line_count && (n[3] == 0 || n[3] == 1)) {
      write(n[2], n[3]);
      return;
    }
    ++refused_;
  } else if (starts_with(call, config_port)) {
    int n[3];  // board, port, direction
    if (!read_numbers(call.substr(config_port.size()), n)) {
      not_a_call(lines_, text);
    }
    if (!refused && n[0] == stepper_port::board && n[1] == stepper_port::port &&
        n[2] == stepper_port::direction_output) {
      configured_ = true;
      walking_ = false;  // a new run
      return;
    }
    ++refused_;
  } else if (starts_with(call, error_handling)) {
    int n[2];  // reporting, handling
    if (!read_numbers(call.substr(error_handling.size()), n)) {
      not_a_call(lines_, text);
    }
    refused_ += refused ? 1 : 0;
  } else if (starts_with(call, revision) && call.size() > revision.size() &&
             call[revision.size()] == ' ') {
    const std::string_view value = call.substr(revision.size() + 1);
    float number = 0.0F;
    const auto [next, error] =
        std::from_chars(value.data(), value.data() + value.size(), number);
    if (value != "null" && (value.empty() || error != std::errc() ||
                            next != value.data() + value.size())) {
      not_a_call(lines_, text);
    }
    refused_ += refused ? 1 : 0;
  } else {
    not_a_call(lines_, text);
  }
}

}  // namespace pathreplay
