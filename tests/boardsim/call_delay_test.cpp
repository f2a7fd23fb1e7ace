// BOARDSIM_CALL_US: the setting's reading, and the time it adds to a call.
#include "call_delay.h"

#include <gtest/gtest.h>

#include <functional>

#include "platform.h"

namespace {

TEST(call_delay, ReadsMicrosecondsWithFractionsUpToOneSecond) {
  // The expected values are nanoseconds, so "2.5" gives 2500. "0.0004" is 0.4 ns, which is
  // accepted and comes out as 0.
  const std::pair<const char*, std::uint64_t> good[] = {
      {"0", 0}, {"250", 250000}, {"2.5", 2500}, {".5", 500}, {"7.", 7000}, {"1000000", 1000000000},
      {"0.0004", 0}};
  for (const auto& [text, nanoseconds] : good) {
    EXPECT_EQ(boardsim::call_delay_nanoseconds(text), nanoseconds) << text;
  }
  // Unreadable text must give nullopt, not 0, which is a valid setting. "1000001" is one
  // microsecond over the limit.
  for (const char* text : {"", "-1", "+1", "1e3", "1000001", " 5", "5 ", "fast", ".", "1.2.3",
                           "0x10", "nan", "inf"}) {
    EXPECT_EQ(boardsim::call_delay_nanoseconds(text), std::nullopt) << text;
  }
}

TEST(call_delay, EveryKindOfCallLastsAtLeastTheSetting) {
  boardsim::call_delay delay;
  delay.set_nanoseconds(3000000);  // 3 ms
  float revision = 6.1F;
  // One entry for each kind of call, so that a kind which skips the wait fails by itself.
  const std::function<void()> calls[] = {
      [&] { delay.declared_revision(&revision, 0); },
      [&] { delay.set_error_handling(3, 0, 0); },
      [&] { delay.configured_port(0, 10, 1, 0); },
      [&] { delay.wrote_bit(0, 10, 9, 1, 5); },
      [&] { delay.wrote_line(6, 0); },
  };
  for (const auto& call : calls) {
    const std::uint64_t start = boardsim::platform::monotonic_nanoseconds();
    call();
    // Only the lower bound is tested, since the system may let a wait last longer.
    EXPECT_GE(boardsim::platform::monotonic_nanoseconds() - start, 3000000U);
  }
}

}  // namespace
