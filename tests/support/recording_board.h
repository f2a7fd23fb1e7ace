// An in-process stand-in for the board library that records every call,
// so the tests and the fuzz targets see the port writes without a board.
#pragma once

#include <string>
#include <utility>
#include <vector>

struct board_call {
  enum class function { declare_revision, err_handling, config_port, bit_out };
  function called = function::bit_out;
  int args[4] = {0, 0, 0, 0};  // in the call's order; cbDBitOut: board, port, line, level
  float revision = 0.0F;       // cbDeclareRevision's argument
};

namespace recording_board {

using line_write = std::pair<int, int>;  // (line, level)

// Every call in order.
const std::vector<board_call>& calls();

// Every call as text, "cbDBitOut 0 10 1 0" and the like.
std::vector<std::string> call_texts();

// The cbDBitOut calls only, as (line, level).
std::vector<line_write> writes();

void clear();

}  // namespace recording_board
