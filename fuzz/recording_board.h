// A recording stand-in for the board's digital-output library: the fuzz
// targets link it instead of a board, and every call is kept in order.
#pragma once

#include <vector>

struct board_call {
  enum class function { declare_revision, err_handling, config_port, bit_out };
  function called = function::bit_out;
  int args[4] = {0, 0, 0, 0};  // cbDBitOut: board, port, line, level
};

namespace recording_board {

std::vector<board_call>& calls();
void clear();

}  // namespace recording_board
