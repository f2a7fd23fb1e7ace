// Text pieces the replay's summary and the preview's report share.
#include "report_text.h"

#include <cfloat>
#include <cmath>
#include <cstdlib>

namespace pathreplay {

std::string mm_text(double mm) {
  // An infinity has no digits to print, so DBL_MAX takes its sign and stands in the text as the
  // bound it lies beyond.
  if (std::isinf(mm)) {
    return format(mm > 0 ? "more than %.4e" : "less than %.4e", std::copysign(DBL_MAX, mm));
  }
  if (std::fabs(mm) >= largest_fixed_mm) {
    return format("%.4e", mm);
  }
  // Comparing the finished text finds the rounded zeros: -0.00004 gives "-0.0000" and loses its
  // sign, -0.00006 gives "-0.0001" and keeps it.
  std::string text = format("%.4f", mm);
  if (text == "-0.0000") {
    text.erase(0, 1);
  }
  return text;
}

std::string given_number_text(double value) {
  std::string text = format("%g", value);
  // Plain %g shows 6 digits, so the search goes on from 7: 0.1 never enters the loop, 1234567
  // leaves it after one pass.
  for (int digits = 7; digits <= 17 && std::strtod(text.c_str(), nullptr) != value; ++digits) {
    text = format("%.*g", digits, value);
  }
  return text;
}

}  // namespace pathreplay
