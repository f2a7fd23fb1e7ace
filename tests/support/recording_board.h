// An in-process stand-in for the board library that records every call,
// so tests see the port writes without a board.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace recording_board {

using line_write = std::pair<int, int>;  // (line, level)

// Every call in order, as "cbDBitOut 0 10 1 0" and the like.
const std::vector<std::string>& calls();

// The cbDBitOut calls only, as (line, level).
const std::vector<line_write>& writes();

void clear();

}  // namespace recording_board
