#include "call_log.h"

#include <charconv>
#include <cstring>
#include <string_view>

namespace boardsim {
namespace {

char* put_text(char* out, std::string_view text) {
  std::memcpy(out, text.data(), text.size());
  return out + text.size();
}

// " " and the decimal number; to_chars needs no locale and no format
// string, which keeps a logged write cheap.
char* put_number(char* out, int value) {
  *out++ = ' ';
  return std::to_chars(out, out + 11, value).ptr;
}

}  // namespace

bool call_log::open(const std::string& path, std::string& error) {
  file_ = platform::open_for_append(path, error);
  return file_ != platform::no_file;
}

char* call_log::line_start(const char* function) {
  if (buffer_size - used_ < longest_line) {
    flush(function);
  }
  return buffer_ + used_;
}

void call_log::line_end(char* end, const char* function) {
  *end++ = '\n';
  used_ = static_cast<std::size_t>(end - buffer_);
  if (write_at_once_) {
    flush(function);
  }
}

void call_log::flush(const char* function) {
  if (used_ == 0) {
    return;
  }
  const std::size_t size = used_;
  used_ = 0;
  if (write_failed_) {
    return;
  }
  std::string error;
  if (!platform::append_all(file_, buffer_, size, error)) {
    write_failed_ = true;
    report_condition(function, "cannot write the log (BOARDSIM_LOG): " + error +
                                   "; later calls are not logged");
  }
}

void call_log::declared_revision(const float* revision) {
  constexpr const char* function = "cbDeclareRevision";
  char* out = put_text(line_start(function), "cbDeclareRevision ");
  if (revision == nullptr) {
    out = put_text(out, "null");
  } else {
    // The shortest text that reads back as the same float, in %g style:
    // 6.1F is "6.1", not "6.0999999".
    out =
        std::to_chars(out, out + 32, *revision, std::chars_format::general).ptr;
  }
  line_end(out, function);
}

void call_log::set_error_handling(int reporting, int handling) {
  constexpr const char* function = "cbErrHandling";
  char* out = put_text(line_start(function), function);
  out = put_number(out, reporting);
  out = put_number(out, handling);
  line_end(out, function);
}

void call_log::configured_port(int board, int port, int direction) {
  constexpr const char* function = "cbDConfigPort";
  char* out = put_text(line_start(function), function);
  out = put_number(out, board);
  out = put_number(out, port);
  out = put_number(out, direction);
  line_end(out, function);
}

void call_log::wrote_bit(int board, int port, int bit, int level) {
  constexpr const char* function = "cbDBitOut";
  char* out = put_text(line_start(function), function);
  out = put_number(out, board);
  out = put_number(out, port);
  out = put_number(out, bit);
  out = put_number(out, level);
  line_end(out, function);
}

void call_log::process_ending() {
  flush("process end");
  write_at_once_ = true;
}

}  // namespace boardsim
