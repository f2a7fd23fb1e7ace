/*
 * Defines the board library's C functions so that each call appends its kind and integer arguments
 * to one shared list, in call order, and returns 0.
 */
#include "recording_board.h"

#include "digital_output_library.h"

namespace recording_board {

std::vector<board_call>& calls() {
  // Built on first use, so a call made during static initialisation still finds the list.
  static std::vector<board_call> recorded;
  return recorded;
}

void clear() { calls().clear(); }

}  // namespace recording_board

namespace {

int record(board_call::function called, int a, int b, int c, int d) {
  recording_board::calls().push_back(board_call{called, {a, b, c, d}});
  return 0;
}

}  // namespace

extern "C" {

int cbDeclareRevision(float* revision) {
  // Only whether the pointer was null is kept; nothing is written through it.
  return record(board_call::function::declare_revision, revision != nullptr ? 1 : 0, 0, 0, 0);
}

int cbErrHandling(int reporting, int handling) {
  return record(board_call::function::err_handling, reporting, handling, 0, 0);
}

int cbDConfigPort(int board, int port, int direction) {
  return record(board_call::function::config_port, board, port, direction, 0);
}

int cbDBitOut(int board, int port, int bit, int level) {
  return record(board_call::function::bit_out, board, port, bit, level);
}

}  // extern "C"
