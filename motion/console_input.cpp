// Scanning the operator's answers as C's formatted input does, and asking for them.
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
    case scan_status::too_long:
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
  int length = 0;
  if (c == '-' || c == '+') {
    c = std::getc(in);  // like "%d", a sign without digits is consumed
    ++length;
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
    if (++length > longest_number_text) {
      return scan_status::too_long;  // c, its first extra digit, is dropped
    }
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
  // "%lf" holds all it takes in memory: a field width one beyond the
  // longest number bounds it, and a field that fills the width is too long.
  // The directive " " skips white space as "%lf" does.
  static_assert(longest_number_text == 4096, "the width below is one more");
  double read = 0.0;
  int start = 0;
  int end = 0;
  const int converted = std::fscanf(in, " %n%4097lf%n", &start, &read, &end);
  if (converted == EOF) {
    return scan_status::end_of_input;  // or a read error: ferror() tells
  }
  if (converted != 1) {
    return scan_status::not_a_number;
  }
  if (end - start > longest_number_text) {
    return scan_status::too_long;
  }
  value = read;
  return scan_status::ok;
}

bool scan_confirmation(std::FILE* in) { return skip_white_space(in) == 'Y'; }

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
