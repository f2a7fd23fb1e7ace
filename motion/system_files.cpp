// The platform code of system_files.h.
#include "system_files.h"

#include <cerrno>

#if defined(_WIN32)
#include <io.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#if defined(_WIN32)

void keep_standard_streams_open() {
  // A process started without a console handle has no file behind its
  // standard descriptors; the runtime reports -2 (or -1) for them.
  std::FILE* const streams[] = {stdin, stdout, stderr};
  for (int fd = 0; fd <= 2; ++fd) {
    const intptr_t handle = _get_osfhandle(fd);
    if (handle == -1 || handle == -2) {
      std::freopen("NUL", fd == 0 ? "r" : "w", streams[fd]);
    }
  }
}

opened_input open_input_file(const char* name, const char* mode) {
  // No FIFO stands in the file system on Windows; a folder fails to open.
  std::FILE* file = std::fopen(name, mode);
  return {file, file != nullptr ? input_open::opened : input_open::failed};
}

opened_output open_output_file(const char* name) {
  std::FILE* file = std::fopen(name, "wb");
  return {file, file != nullptr ? output_open::opened : output_open::failed};
}

#else

void keep_standard_streams_open() {
  // Opening takes the lowest free descriptor: each closed one in turn.
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) == -1 && errno == EBADF) {
      const int opened = open("/dev/null", O_RDWR);
      if (opened > 2) {
        close(opened);  // cannot happen while fd is free
      }
    }
  }
}

namespace {

// Back to blocking reads and writes once the open did not wait.
bool make_blocking(int fd) {
  const int flags = fcntl(fd, F_GETFL);
  return flags != -1 && fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != -1;
}

}  // namespace

opened_input open_input_file(const char* name, const char* mode) {
  // Without O_NONBLOCK, opening a FIFO waits for a writer.
  const int fd = open(name, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd == -1) {
    return {};
  }
  struct stat status {};
  if (fstat(fd, &status) == 0 && !S_ISREG(status.st_mode)) {
    close(fd);
    return {nullptr, input_open::not_regular};
  }
  std::FILE* file = make_blocking(fd) ? fdopen(fd, mode) : nullptr;
  if (file == nullptr) {
    const int error = errno;
    close(fd);
    errno = error;
    return {};
  }
  return {file, input_open::opened};
}

opened_output open_output_file(const char* name) {
  // Without O_NONBLOCK, opening a FIFO waits for a reader; with it, a FIFO
  // that no process reads fails at once with ENXIO. A device that is not
  // there (a terminal with none behind it) fails with ENXIO too.
  const int fd = open(name, O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_CLOEXEC, 0666);
  if (fd == -1) {
    const int error = errno;
    struct stat status {};
    const bool fifo = error == ENXIO && stat(name, &status) == 0 && S_ISFIFO(status.st_mode);
    errno = error;
    return {nullptr, fifo ? output_open::no_reader : output_open::failed};
  }
  if (!make_blocking(fd)) {
    const int error = errno;
    close(fd);
    errno = error;
    return {};
  }
  std::FILE* file = fdopen(fd, "wb");
  if (file == nullptr) {
    const int error = errno;
    close(fd);
    errno = error;
    return {};
  }
  return {file, output_open::opened};
}

#endif
