// BOARDSIM_FAULT=kill:N and interrupt:N: the process is ended by SIGKILL (on Windows
// TerminateProcess), or sent SIGINT (Ctrl-C), right after its call N has acted and been recorded,
// so that tests can stop a program at a call of their choosing.
#pragma once

#include <charconv>
#include <cstdint>
#include <optional>
#include <string_view>

#include "call_observer.h"
#include "platform.h"

namespace boardsim {

class call_stop final : public call_observer {
 public:
  enum class how { kill, interrupt };

  constexpr call_stop() = default;
  constexpr call_stop(how stop, std::uint64_t after_calls) : how_(stop), remaining_(after_calls) {}

  void called() override {
    if (remaining_ > 0 && --remaining_ == 0) {
      if (how_ == how::kill) {
        platform::kill_process();
      } else {
        platform::interrupt_process();
      }
    }
  }

 private:
  how how_ = how::kill;
  std::uint64_t remaining_ = 0;
};

// "kill:N" or "interrupt:N", N a whole number from 1: the stop; else empty.
inline std::optional<call_stop> parse_call_stop(std::string_view setting) {
  call_stop::how stop = call_stop::how::kill;
  if (setting.starts_with("kill:")) {
    setting.remove_prefix(5);
  } else if (setting.starts_with("interrupt:")) {
    stop = call_stop::how::interrupt;
    setting.remove_prefix(10);
  } else {
    return std::nullopt;
  }
  if (setting.empty() || setting.size() > 18 ||
      setting.find_first_not_of("0123456789") != std::string_view::npos) {
    return std::nullopt;
  }
  std::uint64_t after_calls = 0;
  std::from_chars(setting.data(), setting.data() + setting.size(), after_calls);
  return after_calls > 0 ? std::optional(call_stop(stop, after_calls)) : std::nullopt;
}

}  // namespace boardsim
