#include "recording_board.h"

#include <sstream>

#include "digital_output_library.h"

namespace {

std::vector<std::string> all_calls;
std::vector<recording_board::line_write> line_writes;

template <typename... Args>
void record(const char* function, Args... args) {
  std::ostringstream line;
  line << function;
  ((line << ' ' << args), ...);
  all_calls.push_back(line.str());
}

}  // namespace

namespace recording_board {

const std::vector<std::string>& calls() { return all_calls; }
const std::vector<line_write>& writes() { return line_writes; }

void clear() {
  all_calls.clear();
  line_writes.clear();
}

}  // namespace recording_board

extern "C" {

int DIO_CALL cbDeclareRevision(float* revision) {
  record("cbDeclareRevision", *revision);
  return 0;
}

int DIO_CALL cbErrHandling(int reporting, int handling) {
  record("cbErrHandling", reporting, handling);
  return 0;
}

int DIO_CALL cbDConfigPort(int board, int port, int direction) {
  record("cbDConfigPort", board, port, direction);
  return 0;
}

int DIO_CALL cbDBitOut(int board, int port, int bit, int level) {
  record("cbDBitOut", board, port, bit, level);
  line_writes.emplace_back(bit, level);
  return 0;
}

}  // extern "C"
