#include "console_input.h"

#include <cctype>
#include <limits>

#include "run_exit.h"

namespace {

int skip_white_space(std::FILE* in) {
  int c = std::getc(in);
  while (c != EOF && std::isspace(c) != 0) {
    c = std::getc(in);
  }
  return c;
}

bool is_digit(int c) { return c >= '0' && c <= '9'; }

void end_on_bad_answer(scan_status status) {
  switch (status) {
    case scan_status::ok:
      return;
    case scan_status::not_a_number:
      end_run("\n\nThe answer is not a number. Program terminated.\n\n");
    case scan_status::out_of_range:
      end_run("\n\nThe answer is out of range. Program terminated.\n\n");
    case scan_status::end_of_input:
      end_run("\n\nNo answer: end of input. Program terminated.\n\n");
  }
}

}  // namespace

scan_status scan_int32(std::FILE* in, std::int32_t& value) {
  int c = skip_white_space(in);
  if (c == EOF) {
    return scan_status::end_of_input;
  }
  const bool negative = c == '-';
  if (c == '-' || c == '+') {
    c = std::getc(in);  // like "%d", a sign without digits is consumed
  }
  if (!is_digit(c)) {
    if (c != EOF) {
      std::ungetc(c, in);
    }
    return scan_status::not_a_number;
  }
  // Magnitude limit: 2^31 for a negative number, 2^31 - 1 otherwise.
  const std::int64_t limit =
      std::int64_t{std::numeric_limits<std::int32_t>::max()} + (negative ? 1 : 0);
  std::int64_t magnitude = 0;
  bool too_large = false;
  for (; is_digit(c); c = std::getc(in)) {
    if (!too_large) {
      magnitude = magnitude * 10 + (c - '0');
      too_large = magnitude > limit;
    }
  }
  if (c != EOF) {
    std::ungetc(c, in);
  }
  if (too_large) {
    return scan_status::out_of_range;
  }
  value = static_cast<std::int32_t>(negative ? -magnitude : magnitude);
  return scan_status::ok;
}

scan_status scan_double(std::FILE* in, double& value) {
  double read = 0.0;
  const int converted = std::fscanf(in, "%lf", &read);
  if (converted == EOF) {
    return scan_status::end_of_input;  // or a read error: ferror() tells
  }
  if (converted != 1) {
    return scan_status::not_a_number;
  }
  value = read;
  return scan_status::ok;
}

bool scan_confirmation(std::FILE* in) {
  int c = skip_white_space(in);
  const bool yes = c == 'Y';
  while (c != EOF && std::isspace(c) == 0) {
    c = std::getc(in);
  }
  if (c != EOF) {
    std::ungetc(c, in);  // the white space after the word stays unread
  }
  return yes;
}

std::int32_t ask_int32(const char* prompt) {
  std::fputs(prompt, stdout);
  std::fflush(stdout);
  std::int32_t value = 0;
  end_on_bad_answer(scan_int32(stdin, value));
  return value;
}

double ask_double(const char* prompt) {
  std::fputs(prompt, stdout);
  std::fflush(stdout);
  double value = 0.0;
  end_on_bad_answer(scan_double(stdin, value));
  return value;
}
