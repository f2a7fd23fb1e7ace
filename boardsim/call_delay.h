// BOARDSIM_CALL_US: every call of the four functions lasts that many microseconds longer, spent on
// the monotonic clock after the call has acted, so that a dry run goes at the pace of a board whose
// calls take that long. The time is spun, not slept: a sleep lasts at least the system's timer step
// (some 50 us on Linux, 1 ms or more on Windows), far longer than many boards' calls.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "call_observer.h"

namespace boardsim {

class call_delay final : public call_observer {
 public:
  constexpr call_delay() = default;

  void set_nanoseconds(std::uint64_t nanoseconds) { nanoseconds_ = nanoseconds; }

  // Spins until the call has lasted that much longer.
  void called() override;

 private:
  std::uint64_t nanoseconds_ = 0;
};

// The setting's nanoseconds: a decimal number of microseconds from 0 to 1000000 (one second),
// fractions allowed. Empty for anything else.
std::optional<std::uint64_t> call_delay_nanoseconds(std::string_view setting);

}  // namespace boardsim
