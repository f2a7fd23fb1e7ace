// The pieces of text that the replay's summary and the preview's report
// share: printf into a string, and millimetres as both print them.
#pragma once

#include <cstdio>
#include <string>

namespace pathreplay {

// printf into a std::string, of any length.
template <typename... Values>
std::string format(const char* pattern, Values... values) {
  const int size = std::snprintf(nullptr, 0, pattern, values...);
  std::string text(static_cast<std::size_t>(size > 0 ? size : 0) + 1, '\0');
  std::snprintf(text.data(), text.size(), pattern, values...);
  text.pop_back();
  return text;
}

// Millimetres with four decimals ("%.4f"), never "-0.0000": a figure that
// rounds to zero prints as 0.0000 whatever its sign. Beyond
// largest_fixed_mm in size, where a double has no fraction left to show,
// in the exponent form "%.4e" (1.0000e+300), not as 300 digits; beyond
// the doubles, "more than 1.7977e+308" (or "less than -1.7977e+308").
std::string mm_text(double mm);
inline constexpr double largest_fixed_mm = 1e15;

// A number as the operator gave it: "%g" when that reads back as the same
// number, otherwise as many digits as it takes to (at most 17).
std::string given_number_text(double value);

}  // namespace pathreplay
