#include "call_log.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <iterator>
#include <string_view>

#include "board_codes.h"

namespace boardsim {
namespace {

char* put_text(char* out, std::string_view text) {
  std::memcpy(out, text.data(), text.size());
  return out + text.size();
}

// " " and the decimal number; to_chars needs no locale nor format string: a logged write is cheap.
char* put_number(char* out, int value) {
  *out++ = ' ';
  return std::to_chars(out, out + 11, value).ptr;
}

// Whether a file starts like a call log: its first line names one of the four functions. Anything
// else is not this library's to append to.
bool is_call_log(std::string_view head, bool whole) {
  const std::size_t end = head.find('\n');
  if (end == std::string_view::npos && !whole) {
    return false;  // a first line longer than any record
  }
  constexpr std::string_view names[] = {"cbDeclareRevision ", "cbErrHandling ", "cbDConfigPort ",
                                        "cbDBitOut "};
  return std::any_of(std::begin(names), std::end(names),
                     [&](std::string_view name) { return head.substr(0, end).starts_with(name); });
}

}  // namespace

bool call_log::open(const std::string& path, const char* function, std::string& error) {
  record_file file;
  if (!open_record_file(path, false, is_call_log, file, error)) {
    return false;
  }
  lines_.attach(file, path, function);
  return true;
}

// A line of function and its numbers.
void call_log::record(const char* function, std::initializer_list<int> numbers, int result) {
  char* out = put_text(lines_.reserve(longest_line, function), function);
  for (const int value : numbers) {
    out = put_number(out, value);
  }
  end_line(out, result, function);
}

// The refusal, if any, and the line end.
void call_log::end_line(char* out, int result, const char* function) {
  if (code::refused(result)) {
    out = put_number(put_text(out, " refused"), result);
  }
  *out++ = '\n';
  lines_.commit(out, function);
}

void call_log::declared_revision(const float* revision, int result) {
  constexpr const char* function = "cbDeclareRevision";
  char* out = put_text(lines_.reserve(longest_line, function), "cbDeclareRevision ");
  // The shortest text that reads back as the same float, in %g style: 6.1F is "6.1", not
  // "6.0999999".
  out = revision == nullptr
            ? put_text(out, "null")
            : std::to_chars(out, out + 32, *revision, std::chars_format::general).ptr;
  end_line(out, result, function);
}

}  // namespace boardsim
