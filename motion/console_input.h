// Reading answers the way C's formatted scanning reads them, without its
// undefined behaviour.
//
// An integer answer is taken as "%d" takes it: white space skipped, an
// optional sign and the longest run of decimal digits, the first character
// after them left on the stream. Unlike "%d", a number outside the signed
// 32-bit range is reported instead of stored. A real answer is read with
// "%lf" itself. The program never changes its locale, so the decimal point
// is always a full stop.
#pragma once

#include <cstdint>
#include <cstdio>

enum class scan_status {
  ok,
  not_a_number,  // the next characters do not form a number
  out_of_range,  // an integer answer beyond the signed 32-bit range
  end_of_input,  // nothing but white space before the end of the stream
};

scan_status scan_int32(std::FILE* in, std::int32_t& value);
scan_status scan_double(std::FILE* in, double& value);

// Reads the next word (white space, line ends included, skipped first) and
// tells whether it begins with an upper-case Y. The rest of the word is
// read and dropped character by character, so a word of any length works;
// nothing after the word is read.
bool scan_confirmation(std::FILE* in);

// The console dialogue: prints the prompt, makes it visible, then reads one
// answer from standard input. An answer that cannot be used ends the run
// with a message on standard output.
std::int32_t ask_int32(const char* prompt);
double ask_double(const char* prompt);
