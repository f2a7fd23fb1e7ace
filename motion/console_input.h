// Reading answers the way C's formatted scanning reads them, without its
// undefined behaviour.
//
// An integer answer is taken as "%d" takes it: white space skipped, an
// optional sign and the longest run of decimal digits, the first character
// after them left on the stream. Unlike "%d", a number outside the signed
// 32-bit range is reported instead of stored. A real answer is read with
// "%lf" itself. The program never changes its locale, so the decimal point
// is always a full stop.
//
// No number needs more than longest_number_text characters: a longer one
// (sign and digits, or what "%lf" takes) is too long, and reading stops
// there, so that neither memory nor time grows with the input.
#pragma once

#include <cstdint>
#include <cstdio>

enum class scan_status {
  ok,
  not_a_number,  // the next characters do not form a number
  out_of_range,  // an integer answer beyond the signed 32-bit range
  end_of_input,  // nothing but white space before the end of the stream
  too_long,      // more than longest_number_text characters of a number
};

inline constexpr int longest_number_text = 4096;

scan_status scan_int32(std::FILE* in, std::int32_t& value);
scan_status scan_double(std::FILE* in, double& value);

// Skips white space (line ends included) and tells whether the next
// character, the first of the confirmation word, is an upper-case Y. Only
// that character is read: the rest of the word, of any length, is left
// unread.
bool scan_confirmation(std::FILE* in);

// The console dialogue: prints the prompt, makes it visible, then reads one
// answer from standard input. An answer that cannot be used ends the run
// with a message on standard output; a number too long is not a number.
std::int32_t ask_int32(const char* prompt);
double ask_double(const char* prompt);
