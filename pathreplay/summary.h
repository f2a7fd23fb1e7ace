// The short report of a replay: pulses per axis and direction, the end
// position and the extent in steps and millimetres, the writes, the
// pulses that moved nothing because their axis was switched off, the calls
// the board refused, whether the input stops before its proper end, and on
// a table with a lift the length drawn and the length travelled apart.
#pragma once

#include <cstdint>
#include <string>

#include "machine_config.h"
#include "millimetres.h"
#include "replay.h"

namespace pathreplay {

enum class input_kind { board_log, value_change_dump };

struct replay_facts {
  std::string input;  // the file as named on the command line
  input_kind kind = input_kind::board_log;
  std::int64_t lines = 0;
  std::int64_t refused_calls = 0;  // calls the board refused (logs only)
  early_end ends_early;
  int journals = 0;  // leftover journals of a killed run, read after the file
};

// The lengths of a path made with a lift: "Tool lift (line 7): drawn ...".
std::string lift_line(const move_lengths& lengths);

std::string summary_text(const replay_facts& facts, const port_replay& replay,
                         const machine_config& config);

}  // namespace pathreplay
