#include "report_text.h"

#include <cmath>
#include <cstdlib>

namespace pathreplay {

std::string mm_text(double mm) {
  if (std::fabs(mm) >= largest_fixed_mm) {
    return format("%.4e", mm);  // inf and nan too, though no report has them
  }
  std::string text = format("%.4f", mm);
  if (text == "-0.0000") {
    text.erase(0, 1);
  }
  return text;
}

std::string given_number_text(double value) {
  std::string text = format("%g", value);
  for (int digits = 7; digits <= 17 && std::strtod(text.c_str(), nullptr) != value; ++digits) {
    text = format("%.*g", digits, value);
  }
  return text;
}

}  // namespace pathreplay
