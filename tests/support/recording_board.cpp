// The in-process board stand-in that records every call.
#include "recording_board.h"

#include <sstream>

#include "digital_output_library.h"

namespace {

// Kept in structured form: the fuzz targets record millions of writes.
std::vector<board_call> recorded;

// The zero returned here is what the cb functions below hand back as their status, so a recorded
// call always reports success. Arguments a function lacks are passed as 0, and revision keeps its
// default of 0.0F.
int record(board_call::function called, int a, int b, int c, int d) {
  recorded.push_back(board_call{called, {a, b, c, d}});
  return 0;
}

std::string text_of(const board_call& call) {
  std::ostringstream text;
  switch (call.called) {
    // The default stream precision of six digits prints the float 6.1F as "6.1".
    case board_call::function::declare_revision:
      text << "cbDeclareRevision " << call.revision;
      break;
    case board_call::function::err_handling:
      text << "cbErrHandling " << call.args[0] << ' ' << call.args[1];
      break;
    case board_call::function::config_port:
      text << "cbDConfigPort " << call.args[0] << ' ' << call.args[1] << ' ' << call.args[2];
      break;
    case board_call::function::bit_out:
      text << "cbDBitOut " << call.args[0] << ' ' << call.args[1] << ' ' << call.args[2] << ' '
           << call.args[3];
      break;
  }
  return text.str();
}

}  // namespace

namespace recording_board {

// This is the live vector, not a copy: later board calls append to it and may invalidate
// references to its elements.
const std::vector<board_call>& calls() { return recorded; }

std::vector<std::string> call_texts() {
  std::vector<std::string> texts;
  for (const board_call& call : recorded) {
    texts.push_back(text_of(call));
  }
  return texts;
}

std::vector<line_write> writes() {
  std::vector<line_write> line_writes;
  for (const board_call& call : recorded) {
    if (call.called == board_call::function::bit_out) {
      // Board and port are dropped, so a call with 0, 10, 6, 1 becomes (6, 1).
      line_writes.emplace_back(call.args[2], call.args[3]);
    }
  }
  return line_writes;
}

// The recording is shared by the whole process and grows until this is called.
void clear() { recorded.clear(); }

}  // namespace recording_board

extern "C" {

int DIO_CALL cbDeclareRevision(float* revision) {
  record(board_call::function::declare_revision, 0, 0, 0, 0);
  // The entry must be recorded first, since back() is the one just added; a null pointer is
  // recorded as 0.
  recorded.back().revision = revision != nullptr ? *revision : 0.0F;
  return 0;
}

int DIO_CALL cbErrHandling(int reporting, int handling) {
  return record(board_call::function::err_handling, reporting, handling, 0, 0);
}

int DIO_CALL cbDConfigPort(int board, int port, int direction) {
  return record(board_call::function::config_port, board, port, direction, 0);
}

int DIO_CALL cbDBitOut(int board, int port, int bit, int level) {
  return record(board_call::function::bit_out, board, port, bit, level);
}

}  // extern "C"
