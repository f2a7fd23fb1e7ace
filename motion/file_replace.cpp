// Writing a file whole or not at all, on Linux and on Windows.
#include "file_replace.h"

#include <cstdio>

#if defined(_WIN32)
#include <io.h>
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
  std::FILE* file = std::fopen(fresh.c_str(), "wb");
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
