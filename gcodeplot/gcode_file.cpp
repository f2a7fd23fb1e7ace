// Reading a program file once, in pieces, into the reader. The file is
// opened without waiting (a pipe with no writer would otherwise hold the
// open for ever) and read only when it is a regular file; this is the one
// place that knows the platform's calls for that.
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "gcode_reader.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace {

#ifdef _WIN32
int open_without_waiting(const char* path) { return ::_open(path, _O_RDONLY | _O_BINARY); }
bool is_regular(int fd) {
  struct _stat64 info {};
  return ::_fstat64(fd, &info) == 0 && (info.st_mode & _S_IFMT) == _S_IFREG;
}
long long read_some(int fd, char* buffer, unsigned size) { return ::_read(fd, buffer, size); }
void close_file(int fd) { ::_close(fd); }
#else
int open_without_waiting(const char* path) {
  return ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
}
bool is_regular(int fd) {
  struct stat info {};
  return ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
}
long long read_some(int fd, char* buffer, unsigned size) {
  ssize_t got = 0;
  do {
    got = ::read(fd, buffer, size);
  } while (got < 0 && errno == EINTR);
  return got;
}
void close_file(int fd) { ::close(fd); }
#endif

gcode_reading refused(const char* path, const std::string& why) {
  gcode_reading reading;
  reading.error = std::string(path) + ":0: " + why;
  return reading;
}

}  // namespace

gcode_reading read_gcode_file(const char* path) {
  const int fd = open_without_waiting(path);
  if (fd < 0) {
    return refused(path, std::string("cannot be opened: ") + std::strerror(errno));
  }
  if (!is_regular(fd)) {
    close_file(fd);
    return refused(path, "not a regular file (a folder, a device or a pipe)");
  }
  gcode_reader reader(path);
  std::vector<char> buffer(1 << 16);
  for (;;) {
    const long long got = read_some(fd, buffer.data(), static_cast<unsigned>(buffer.size()));
    if (got < 0) {
      const int error = errno;
      close_file(fd);
      return refused(path, std::string("read failed: ") + std::strerror(error));
    }
    if (got == 0 || !reader.feed(std::string_view(buffer.data(), static_cast<std::size_t>(got)))) {
      break;
    }
  }
  close_file(fd);
  return reader.finish();
}
