// Writing a file whole or not at all, on Linux and on Windows.
#include "file_replace.h"

#include <cstdio>

#include <fcntl.h>

#if defined(_WIN32)
#include <io.h>
#include <sys/stat.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace {

// The file's bytes on the disk, not only in the system's cache.
bool flush_to_disk(std::FILE* file) {
  if (std::fflush(file) != 0) {
    return false;
  }
#if defined(_WIN32)
  return _commit(_fileno(file)) == 0;
#else
  return fsync(fileno(file)) == 0;
#endif
}

// A file made anew for writing: never one that is there already, nor
// through a link another process left under its name.
std::FILE* create_new_file(const std::string& path) {
#if defined(_WIN32)
  const int fd =
      _open(path.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _S_IREAD | _S_IWRITE);
  std::FILE* file = fd >= 0 ? _fdopen(fd, "wb") : nullptr;
  if (fd >= 0 && file == nullptr) {
    _close(fd);
  }
#else
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  std::FILE* file = fd >= 0 ? ::fdopen(fd, "wb") : nullptr;
  if (fd >= 0 && file == nullptr) {
    ::close(fd);
  }
#endif
  return file;
}

bool rename_over(const std::string& from, const std::string& to) {
#if defined(_WIN32)
  return MoveFileExA(from.c_str(), to.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
#else
  return std::rename(from.c_str(), to.c_str()) == 0;
#endif
}

}  // namespace

bool replace_file_whole(const std::string& path, std::string_view text, void (*before_rename)()) {
  const std::string fresh = path + ".new";
  std::remove(fresh.c_str());  // a killed writer's, or a link: the name alone goes
  std::FILE* file = create_new_file(fresh);
  if (file == nullptr) {
    return false;
  }
  const bool written =
      std::fwrite(text.data(), 1, text.size(), file) == text.size() && flush_to_disk(file);
  if (std::fclose(file) != 0 || !written) {
    std::remove(fresh.c_str());
    return false;
  }
  if (before_rename != nullptr) {
    before_rename();
  }
  if (!rename_over(fresh, path)) {
    std::remove(fresh.c_str());
    return false;
  }
  return true;
}
