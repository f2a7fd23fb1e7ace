// The call log (BOARDSIM_LOG): one line per call of the four functions, with the arguments as
// passed ("cbDBitOut 0 10 2 1"), and " refused" and the code after a call the board refused.
#pragma once

#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <string>

#include "call_observer.h"
#include "record_buffer.h"

namespace boardsim {

class call_log final : public call_observer {
 public:
  constexpr call_log() = default;

  // Opens path for appending. False, with the reason, when it cannot.
  bool open(const std::string& path, const char* function, std::string& error);

  void declared_revision(const float* revision, int result) override;
  void set_error_handling(int reporting, int handling, int result) override {
    record("cbErrHandling", {reporting, handling}, result);
  }
  void configured_port(int board, int port, int direction, int result) override {
    record("cbDConfigPort", {board, port, direction}, result);
  }
  void wrote_bit(int board, int port, int bit, int level, int result) override {
    record("cbDBitOut", {board, port, bit, level}, result);
  }
  // The line of the common call, from a pattern: no number to convert. Inline: the library calls it
  // directly while the log is the only observer.
  void wrote_line(int line, int level) override {
    static constexpr char pattern[] = "cbDBitOut 0 10 L V\n";
    constexpr std::size_t size = sizeof pattern - 1;
    char* const out = lines_.reserve(longest_line, "cbDBitOut");
    std::memcpy(out, pattern, size);
    out[15] = static_cast<char>('0' + line);
    out[17] = static_cast<char>('0' + level);
    lines_.commit(out + size, "cbDBitOut");
  }
  void process_ending() override { lines_.write_from_now_on("process end"); }

  // No line is longer: the longest name, four numbers of up to 11 characters with their blanks, "
  // refused" and its code, the newline.
  static constexpr std::size_t longest_line = 96;

 private:
  void record(const char* function, std::initializer_list<int> numbers, int result);
  void end_line(char* out, int result, const char* function);

  record_buffer lines_{"the log (BOARDSIM_LOG)"};
};

}  // namespace boardsim
