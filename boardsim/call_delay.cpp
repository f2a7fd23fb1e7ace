// BOARDSIM_CALL_US's value read, and the spin that makes each call last longer.
#include "call_delay.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "platform.h"

namespace boardsim {

void call_delay::called() {
  const std::uint64_t end = platform::monotonic_nanoseconds() + nanoseconds_;
  while (platform::monotonic_nanoseconds() < end) {
  }
}

std::optional<std::uint64_t> call_delay_nanoseconds(std::string_view setting) {
  // Digits and at most one point: no sign, exponent, blank or hex.
  if (setting.find_first_not_of("0123456789.") != std::string_view::npos ||
      std::count(setting.begin(), setting.end(), '.') > 1 ||
      setting.find_first_of("0123456789") == std::string_view::npos) {
    return std::nullopt;
  }
  const std::string text(setting);
  const double microseconds = std::strtod(text.c_str(), nullptr);
  if (!(microseconds <= 1e6)) {
    return std::nullopt;
  }
  return static_cast<std::uint64_t>(std::llround(microseconds * 1000.0));
}

}  // namespace boardsim
