// Reads a Value Change Dump (IEEE 1364) of port 10, such as the simulated
// board writes with BOARDSIM_VCD, and hands each change of a line to a
// port_replay. The lines are the 1-bit variables named after the wiring
// (X_STEP, X_DIR, X_ON, Y_STEP, Y_DIR, Y_ON, and SPARE_6 and SPARE_7 when
// present), in any scope; other variables are passed over. Variables that
// share one identifier code all follow its changes. The levels start as
// the first $dumpvars gives them, low where it gives none. Time stamps
// must not go back; only their order matters to the replay. The dump is
// taken piece by piece, so memory does not grow with its length: a word
// longer than longest_input_text is refused as soon as it is seen, and so
// is a declaration beyond the first most_variables.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include "replay.h"

namespace pathreplay {

class vcd_reader {
 public:
  explicit vcd_reader(port_replay& replay) : replay_(replay) {}

  // The next piece of the dump, of any size. Throws input_error at the
  // line of a fault.
  void feed(std::string_view piece);

  // The end of the dump. A dump that stops after its definitions but
  // before its proper end (in the middle of a word, inside a section, or
  // without a time stamp after its last changes, as the board closes
  // every dump) is replayed as far as it goes, and ends_early() tells
  // where. Throws input_error when it stops within its definitions.
  void finish();

  // The most $var declarations a dump may hold: each identifier is kept.
  static constexpr std::size_t most_variables = 1024;

  std::int64_t lines() const { return line_ - (line_started_ ? 0 : 1); }
  const early_end& ends_early() const { return early_; }

 private:
  enum class section {
    declarations,  // before $enddefinitions
    skip,          // inside a keyword's text, up to its $end
    variable,      // inside $var ... $end
    changes,       // the value changes
    first_dump,    // the first $dumpvars: the starting levels
    dump,          // $dumpall, $dumpon, a later $dumpvars
    dump_off,      // $dumpoff: the values are unknown, and ignored
    vector_value,  // after a vector or real value, before its identifier
  };

  void token(std::string_view text);
  void declaration_keyword(std::string_view text);
  void end_variable();
  void change(std::string_view text);
  void set(std::string_view identifier, char value, bool vector);
  port_levels lines_of(std::string_view identifier) const;  // 0: none of the port's
  [[noreturn]] void fail(const std::string& message) const;

  port_replay& replay_;
  std::string partial_;  // a token that the next piece goes on
  std::int64_t line_ = 1;
  std::int64_t token_line_ = 1;
  bool line_started_ = false;  // the current line holds a character
  section section_ = section::declarations;
  section after_skip_ = section::declarations;
  std::array<std::string, 6> variable_{};  // $var's words so far
  std::size_t variable_words_ = 0;
  std::string vector_value_;
  port_levels declared_lines_ = 0;  // the port's lines declared so far
  // Every identifier: the port's lines that follow it (0: none). One
  // character identifiers of the port's lines also in a table, plus 1.
  std::unordered_map<std::string, port_levels> declared_;
  std::array<unsigned short, 128> lines_by_char_{};
  bool definitions_done_ = false;
  bool dumped_ = false;  // the first $dumpvars has been read
  port_levels levels_ = 0;
  std::uint64_t time_ = 0;
  bool timed_ = false;
  bool changed_since_stamp_ = false;  // a value change after the last time stamp
  early_end early_;
};

}  // namespace pathreplay
