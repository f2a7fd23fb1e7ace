// The POSIX side of the simulated board: environment, folders, the mapped
// state file, the appending log, the trace file and the clock. Nothing else
// in the library makes a system call.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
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

file_handle open_for_append(const std::string& path, std::string& error) {
  const int fd =
      ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) {
    error = error_text(errno);
    return no_file;
  }
  return fd;
}

bool append_all(file_handle file, const char* data, std::size_t size,
                std::string& error) {
  // With O_APPEND one write() of a regular file lands whole at its end;
  // only a short write (a full disk) continues in a second piece.
  if (!write_whole(static_cast<int>(file), data, size)) {
    error = error_text(errno);
    return false;
  }
  return true;
}

file_handle open_for_writing(const std::string& path, std::string& error) {
  const int fd =
      ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) {
    error = error_text(errno);
    return no_file;
  }
  return fd;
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
