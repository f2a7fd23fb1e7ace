// Reads a board call log (BOARDSIM_LOG), one call per line:
//   cbDeclareRevision 6.1
//   cbErrHandling 3 0
//   cbDConfigPort 0 10 1
//   cbDBitOut 0 10 LINE LEVEL
// and hands the writes the board carried out to a port_replay, as the board
// would: a write counts once port 10 of board 0 is configured, to a line 0
// to 7, with level 0 or 1; any other call, valid or not, moves nothing. A
// call the board refused is logged with " refused CODE" after it
// ("cbDBitOut 0 10 2 1 refused 2") and changes nothing either. The log is
// taken piece by piece, so memory does not grow with its length; a line
// longer than longest_input_text is refused as soon as it is seen.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "replay.h"

namespace pathreplay {

class log_reader {
 public:
  explicit log_reader(port_replay& replay) : replay_(replay) {}

  // The next piece of the log, of any size: a line may span pieces.
  // Throws input_error at a line that is not a call.
  void feed(std::string_view piece);

  // The end of the log. A last line without its newline is a call cut
  // short: it is not replayed, and early_end() tells where. So does a last
  // run (from its port's configuration) that makes pulses while a driver is
  // on and does not switch both drivers off after them, as a program
  // stopped in the middle of its walk leaves it. Throws input_error for a log without any whole
  // call.
  void finish();

  std::int64_t lines() const { return lines_; }  // whole lines
  // Calls the board refused: those the log marks so, and writes or port
  // set-ups it cannot have carried out (bad arguments, or a write before
  // the port was configured; logs of older boards carry no mark). They
  // changed no level.
  std::int64_t refused_calls() const { return refused_; }
  const early_end& ends_early() const { return early_; }

 private:
  void line(std::string_view text);
  void write(int line, int level);
  void other_call(std::string_view text);
  [[noreturn]] void too_long(std::int64_t line, std::string_view start) const;

  port_replay& replay_;
  std::string partial_;  // the start of a line that the next piece ends
  std::int64_t lines_ = 0;
  std::int64_t refused_ = 0;
  bool configured_ = false;
  bool walking_ = false;  // pulses made since the drivers were last switched off
  early_end early_;
};

}  // namespace pathreplay
