// A plotter's console output with the clock's parts taken out.
#include "without_clock.h"

#include <regex>

std::string without_clock(const std::string& output) {
  static const std::regex stamp(R"((Start time: |Stop time:  )(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d))");
  static const std::regex elapsed(
      R"(Elapsed clock time: +-?\d+ h +-?\d+ m +-?[0-9.]+ s ; +-?[0-9.]+ tot seconds)");
  return std::regex_replace(std::regex_replace(output, stamp, "$1<stamp>"), elapsed,
                            "Elapsed clock time: <elapsed>");
}
