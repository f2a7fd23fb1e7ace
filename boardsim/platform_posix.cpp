// The POSIX side of the simulated board: environment, folders, the mapped
// state file, the appending log, the trace file and the clock. Nothing else
// in the library makes a system call.
#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <iterator>
#include <string>
#include <system_error>

#include "platform.h"

namespace boardsim::platform {
namespace {

std::string error_text(int error_number) {
  return std::generic_category().message(error_number);
}

std::string join(const std::string& folder, const char* name) {
  std::string path = folder;
  if (path.empty() || path.back() != '/') {
    path += '/';
  }
  path += name;
  return path;
}

bool is_folder(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool write_whole(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(fd, data, size);
    if (written < 0) {
      if (errno == EINTR) {
        continue;
      }
      return false;
    }
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

// A new file in folder holding content, under a name no other process
// uses. Its path is left in temporary_path.
bool write_temporary(const std::string& folder, const char* name,
                     std::string_view content, std::string& temporary_path,
                     std::string& error) {
  temporary_path = join(folder, ".");
  temporary_path += name;
  temporary_path += ".XXXXXX";
  const int fd = ::mkostemp(temporary_path.data(), O_CLOEXEC);
  if (fd < 0) {
    error = "cannot create a file in " + folder + ": " + error_text(errno);
    return false;
  }
  const bool written = write_whole(fd, content.data(), content.size());
  const int write_error_number = errno;
  if (::close(fd) != 0 || !written) {
    error = "cannot write " + temporary_path + ": " +
            error_text(written ? errno : write_error_number);
    ::unlink(temporary_path.c_str());
    return false;
  }
  return true;
}

}  // namespace

std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::string(value) : std::string();
}

bool default_state_folder(std::string& folder, std::string& error) {
  // A relative XDG_STATE_HOME is not valid and is ignored, as the XDG
  // base-folder rules say.
  const std::string state_home = environment("XDG_STATE_HOME");
  if (!state_home.empty() && state_home.front() == '/') {
    folder = join(state_home, "boardsim");
    return true;
  }
  const std::string home = environment("HOME");
  if (!home.empty()) {
    folder = join(home, ".local/state/boardsim");
    return true;
  }
  error =
      "no state folder: BOARDSIM_DIR, XDG_STATE_HOME and HOME are unset "
      "or empty";
  return false;
}

bool make_private_folder(const std::string& folder, std::string& error) {
  if (folder.empty()) {
    error = "the folder name is empty";
    return false;
  }
  if (is_folder(folder)) {
    return true;
  }
  // Each missing folder along the path, parents first, with mode 0700.
  std::size_t end = 0;
  while (end != std::string::npos) {
    end = folder.find('/', end + 1);
    const std::string prefix = folder.substr(0, end);
    if (prefix.empty() || prefix.back() == '/') {
      continue;  // the root, or a doubled slash
    }
    if (::mkdir(prefix.c_str(), 0700) == 0) {
      continue;
    }
    const int mkdir_error = errno;
    if (is_folder(prefix)) {
      continue;
    }
    error = "cannot create " + prefix + ": " +
            error_text(mkdir_error == EEXIST ? ENOTDIR : mkdir_error);
    return false;
  }
  return true;
}

mapped_file map_file(const std::string& folder, const char* name,
                     std::size_t size) {
  mapped_file result;
  const std::string path = join(folder, name);
  // O_NONBLOCK: a FIFO in the file's place must not hang the caller.
  const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    if (errno == ENOENT) {
      result.status = map_status::missing;
    } else {
      result.error = "cannot open " + path + ": " + error_text(errno);
    }
    return result;
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    result.error = "cannot examine " + path + ": " + error_text(errno);
  } else if (!S_ISREG(info.st_mode)) {
    result.error = path + " is not a regular file";
  } else if (static_cast<std::uint64_t>(info.st_size) != size) {
    result.status = map_status::wrong_size;
    result.found_size = static_cast<std::uint64_t>(info.st_size);
  } else {
    void* const bytes =
        ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (bytes == MAP_FAILED) {
      result.error = "cannot map " + path + ": " + error_text(errno);
    } else {
      result.status = map_status::mapped;
      result.bytes = static_cast<char*>(bytes);
    }
  }
  ::close(fd);  // the mapping keeps the file
  return result;
}

void unmap_file(char* bytes, std::size_t size) { ::munmap(bytes, size); }

bool create_file_whole(const std::string& folder, const char* name,
                       std::string_view content, bool& created,
                       std::string& error) {
  std::string temporary;
  if (!write_temporary(folder, name, content, temporary, error)) {
    return false;
  }
  // link() fails with EEXIST rather than replace a file that another
  // process created meanwhile.
  const std::string path = join(folder, name);
  const bool linked = ::link(temporary.c_str(), path.c_str()) == 0;
  const int link_error = errno;
  ::unlink(temporary.c_str());
  if (linked || link_error == EEXIST) {
    created = linked;
    return true;
  }
  error = "cannot create " + path + ": " + error_text(link_error);
  return false;
}

bool replace_file_whole(const std::string& folder, const char* name,
                        std::string_view content, std::string& error) {
  std::string temporary;
  if (!write_temporary(folder, name, content, temporary, error)) {
    return false;
  }
  const std::string path = join(folder, name);
  if (::rename(temporary.c_str(), path.c_str()) != 0) {
    error = "cannot replace " + path + ": " + error_text(errno);
    ::unlink(temporary.c_str());
    return false;
  }
  return true;
}

// The log and the trace are not written by the program itself: a kill
// (SIGKILL) can cut a write() to a file where it crosses a page, and the
// file would end in a torn record. Each file gets a small writer process
// instead, started when the file is opened. The program hands it whole
// records through a socket of the kind that delivers each message whole or
// not at all, and the writer appends what it receives until the program's
// end closes the socket, also when the program was killed. At its normal
// end the program waits for its writers, so the files are complete when it
// has ended; anything written later still (by other static destructors)
// goes to the file directly.
namespace {

struct record_writer {
  int channel = -1;  // the program's end of the socket; the file's handle
  int file = -1;     // the program's own descriptor of the file
  pid_t pid = -1;
  bool finished = false;
};
// One per file: the log and the trace.
record_writer writers[4];
int writer_count = 0;

record_writer* writer_of(file_handle handle) {
  for (int i = 0; i < writer_count; ++i) {
    if (writers[i].channel == handle) {
      return &writers[i];
    }
  }
  return nullptr;
}

// The writer process: only system calls that are safe after fork().
[[noreturn]] void run_writer(int channel, int file) {
  for (const int signal_number : {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGTSTP}) {
    ::signal(signal_number, SIG_IGN);  // finish writing what it was given
  }
  for (int fd = 0; fd < 1024; ++fd) {
    if (fd != channel && fd != file) {
      ::close(fd);  // the program's output and its other writers' sockets
    }
  }
  static char message[65536];
  for (;;) {
    const ssize_t got = ::recv(channel, message, sizeof message, 0);
    if (got == 0 || (got < 0 && errno != EINTR)) {
      ::_exit(0);
    }
    if (got > 0) {
      write_whole(file, message, static_cast<std::size_t>(got));
    }
  }
}

file_handle open_with_writer(const std::string& path, int flags, std::string& error) {
  if (writer_count == static_cast<int>(std::size(writers))) {
    error = "too many files";
    return no_file;
  }
  const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | flags, 0666);
  if (file < 0) {
    error = error_text(errno);
    return no_file;
  }
  int channel[2];
  if (::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, channel) != 0) {
    error = "cannot start its writer: " + error_text(errno);
    ::close(file);
    return no_file;
  }
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(channel[0]);
    run_writer(channel[1], file);
  }
  ::close(channel[1]);
  if (pid < 0) {
    error = "cannot start its writer: " + error_text(errno);
    ::close(channel[0]);
    ::close(file);
    return no_file;
  }
  writers[writer_count++] = {channel[0], file, pid, false};
  return channel[0];
}

}  // namespace

file_handle open_for_append(const std::string& path, std::string& error) {
  return open_with_writer(path, O_APPEND, error);
}

file_handle open_for_writing(const std::string& path, std::string& error) {
  return open_with_writer(path, O_TRUNC, error);
}

bool append_all(file_handle handle, const char* data, std::size_t size, std::string& error) {
  record_writer* const writer = writer_of(handle);
  if (writer == nullptr) {
    error = "not an open file";
    return false;
  }
  if (writer->finished) {
    // With O_APPEND one write() of a regular file lands whole at its end.
    if (!write_whole(writer->file, data, size)) {
      error = error_text(errno);
      return false;
    }
    return true;
  }
  // Messages of whole records: each ends at the last line end that fits.
  constexpr std::size_t largest_message = 16384;
  while (size > 0) {
    std::size_t piece = size;
    if (piece > largest_message) {
      piece = largest_message;
      while (piece > 1 && data[piece - 1] != '\n') {
        --piece;
      }
      if (data[piece - 1] != '\n') {
        piece = largest_message;  // no line end at all: not records
      }
    }
    const ssize_t sent = ::send(writer->channel, data, piece, MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) {
      continue;
    }
    if (sent != static_cast<ssize_t>(piece)) {
      error = "its writer has stopped: " + error_text(sent < 0 ? errno : EIO);
      return false;
    }
    data += piece;
    size -= piece;
  }
  return true;
}

void finish_writing(file_handle handle) {
  record_writer* const writer = writer_of(handle);
  if (writer == nullptr || writer->finished) {
    return;
  }
  writer->finished = true;
  ::close(writer->channel);  // the writer appends what it holds, then ends
  int status = 0;
  while (::waitpid(writer->pid, &status, 0) < 0 && errno == EINTR) {
  }
}

std::uint64_t monotonic_nanoseconds() {
  struct timespec now {};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::uint64_t>(now.tv_sec) * 1000000000U +
         static_cast<std::uint64_t>(now.tv_nsec);
}

void write_error(std::string_view text) {
  write_whole(STDERR_FILENO, text.data(), text.size());
}

}  // namespace boardsim::platform
