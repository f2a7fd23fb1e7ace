// BOARDSIM_CALL_US: every call of the four functions lasts that many microseconds longer, spent on
// the monotonic clock after the call has acted, so that a dry run goes at the pace of a board whose
// calls take that long. The time is spun, not slept: a sleep lasts at least the system's timer step
// (some 50 us on Linux, 1 ms or more on Windows), far longer than many boards' calls.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

#include "call_observer.h"
#include "platform.h"

namespace boardsim {

class call_delay final : public call_observer {
 public:
  constexpr call_delay() = default;

  void set_nanoseconds(std::uint64_t nanoseconds) { nanoseconds_ = nanoseconds; }

  // Spins until the call has lasted that much longer.
  void called() override {
    const std::uint64_t end = platform::monotonic_nanoseconds() + nanoseconds_;
    while (platform::monotonic_nanoseconds() < end) {
    }
  }

 private:
  std::uint64_t nanoseconds_ = 0;
};

// The setting's nanoseconds: a decimal number of microseconds from 0 to 1000000 (one second),
// fractions allowed. Empty for anything else.
inline std::optional<std::uint64_t> call_delay_nanoseconds(std::string_view setting) {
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
