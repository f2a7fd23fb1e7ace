// The bare board: its port opened as a mapped page, and a line written as one store.
#include "bare_store_board.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <string>

namespace {
char* lines = nullptr;  // the mapped file, 8 levels
}

extern "C" {

BARE_BOARD_API int bare_board_open(const char* folder) {
  const std::string path = std::string(folder) + "/bare-port";
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) {
    return -1;
  }
  // Truncation left the file empty, and touching a mapped page wholly past its end raises SIGBUS.
  const bool written = ::write(fd, "00000000", 8) == 8;
  void* const page = written ? ::mmap(nullptr, 8, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0)
                             : MAP_FAILED;
  ::close(fd);
  if (page == MAP_FAILED) {
    return -1;
  }
  lines = static_cast<char*>(page);
  return 0;
}

BARE_BOARD_API int bare_bit_out(int /*board*/, int /*port*/, int bit, int level) {
  // Bit 3 at level 1 turns "00000000" into "00010000".
  lines[bit] = static_cast<char>('0' + level);
  return 0;
}

}  // extern "C"
