#include "log_reader.h"

#include <charconv>
#include <cstring>

namespace pathreplay {
namespace {

constexpr std::string_view write_prefix = "cbDBitOut 0 10 ";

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

}  // namespace

void log_reader::feed(std::string_view piece) {
  if (!partial_.empty()) {
    const std::size_t end = piece.find('\n');
    if (end == std::string_view::npos) {
      partial_ += piece;
      return;
    }
    partial_ += piece.substr(0, end);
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
      partial_.assign(at, end);
      return;
    }
    line(std::string_view(at, static_cast<std::size_t>(newline - at)));
    at = newline + 1;
  }
}

void log_reader::finish() {
  if (!partial_.empty()) {
    line(partial_);  // the last line, without its newline
    partial_.clear();
  }
  if (lines_ == 0) {
    throw input_error(0, "the log is empty: it holds no call");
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
      replay_.write(line - '0', level - '0');
      return;
    }
  }
  other_call(text);
}

void log_reader::other_call(std::string_view text) {
  constexpr std::string_view bit_out = "cbDBitOut";
  constexpr std::string_view config_port = "cbDConfigPort";
  constexpr std::string_view error_handling = "cbErrHandling";
  constexpr std::string_view revision = "cbDeclareRevision ";
  if (starts_with(text, bit_out)) {
    int n[4];  // board, port, line, level
    if (!read_numbers(text.substr(bit_out.size()), n)) {
      not_a_call(lines_, text);
    }
    if (configured_ && n[0] == stepper_port::board && n[1] == stepper_port::port &&
        n[2] >= 0 && n[2] < stepper_port::line_count && (n[3] == 0 || n[3] == 1)) {
      replay_.write(n[2], n[3]);
    } else {
      ++refused_;
    }
  } else if (starts_with(text, config_port)) {
    int n[3];  // board, port, direction
    if (!read_numbers(text.substr(config_port.size()), n)) {
      not_a_call(lines_, text);
    }
    configured_ = configured_ || (n[0] == stepper_port::board && n[1] == stepper_port::port &&
                                  n[2] == stepper_port::direction_output);
  } else if (starts_with(text, error_handling)) {
    int n[2];  // reporting, handling
    if (!read_numbers(text.substr(error_handling.size()), n)) {
      not_a_call(lines_, text);
    }
  } else if (starts_with(text, revision)) {
    const std::string_view value = text.substr(revision.size());
    float number = 0.0F;
    const auto [next, error] =
        std::from_chars(value.data(), value.data() + value.size(), number);
    if (value != "null" && (value.empty() || error != std::errc() ||
                            next != value.data() + value.size())) {
      not_a_call(lines_, text);
    }
  } else {
    not_a_call(lines_, text);
  }
}

}  // namespace pathreplay
