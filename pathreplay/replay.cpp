// A line of input as the replay's messages show it: 60 characters at most, controls as ?.
#include "replay.h"

namespace pathreplay {

std::string shown_line(std::string_view text) {
  constexpr std::size_t longest = 60;
  std::string shown;
  for (const char c : text.substr(0, longest)) {
    // Without the cast, bytes from 0x80 up would be negative in a signed char and count as control
    // characters.
    shown += (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) ? '?' : c;
  }
  if (text.size() > longest) {
    shown += "...";
  }
  return shown;
}

}  // namespace pathreplay
