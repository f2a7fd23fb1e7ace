// The signal trace (BOARDSIM_VCD): a Value Change Dump (IEEE 1364) of port 10's eight lines, one
// wire per line named after the table's wiring, time in nanoseconds since configuration.
// boardsim/README.md shows the dump.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "call_observer.h"
#include "record_buffer.h"

namespace boardsim {

// The time stamps of the changes: never going back, and at most one change per line at each stamp.
// Stamp 0 already holds every line's initial level.
class vcd_stamps {
 public:
  constexpr vcd_stamps() = default;

  // The stamp of a change of line (0 to 7) that happened `now` nanoseconds after configuration.
  constexpr std::uint64_t stamp(std::uint64_t now, int line) {
    const unsigned bit = 1U << static_cast<unsigned>(line);
    std::uint64_t time = now > last_ ? now : last_;
    if (time == last_ && (lines_at_last_ & bit) != 0) {
      time = last_ + 1;
    }
    if (time != last_) {
      last_ = time;
      lines_at_last_ = 0;
    }
    lines_at_last_ |= bit;
    return time;
  }

  // The stamp that closes the dump at `now`: after every change, so that a reader shows the last
  // levels for a while rather than not at all.
  constexpr std::uint64_t closing(std::uint64_t now) {
    last_ = now > last_ ? now : last_ + 1;
    lines_at_last_ = 0;
    return last_;
  }

 private:
  std::uint64_t last_ = 0;
  unsigned lines_at_last_ = 0xFFU;  // the initial levels, at stamp 0
};

class vcd_trace final : public call_observer {
 public:
  constexpr vcd_trace() = default;

  // Creates or empties the file at path and gathers the declarations. False, with the reason, when
  // it cannot be opened.
  bool open(const std::string& path, const char* function, std::string& error);

  void port_ready(const char* levels) override;
  void line_set(int line, int level) override;
  void wrote_line(int line, int level) override { line_set(line, level); }
  void process_ending() override;

  // No record is longer: "#", 20 digits and a newline, or a change.
  static constexpr std::size_t longest_record = 32;

 private:
  record_buffer records_{"the trace (BOARDSIM_VCD)"};
  bool ready_ = false;  // the initial levels are written
  char levels_[8] = {};
  std::uint64_t start_ = 0;  // the clock at configuration
  vcd_stamps stamps_;
  std::uint64_t written_stamp_ = 0;
};

}  // namespace boardsim
