// Whether two paths, or a path and a standard stream, name one file.
#include "same_file.h"

#include <cstring>
#include <filesystem>
#include <system_error>

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace pathreplay {

bool names_same_file(const std::string& a, const std::string& b) {
  std::error_code error;
  const bool same = std::filesystem::equivalent(a, b, error);
  return !error && same;
}

#if defined(_WIN32)

namespace {

bool identity_of(HANDLE handle, FILE_ID_INFO& id) {
  return handle != nullptr && handle != INVALID_HANDLE_VALUE &&
         GetFileInformationByHandleEx(handle, FileIdInfo, &id, sizeof id) != 0;
}

}  // namespace

bool names_standard_stream(const std::string& name, standard_stream stream) {
  const DWORD which = stream == standard_stream::input    ? STD_INPUT_HANDLE
                      : stream == standard_stream::output ? STD_OUTPUT_HANDLE
                                                          : STD_ERROR_HANDLE;
  FILE_ID_INFO open_id{};
  if (!identity_of(GetStdHandle(which), open_id)) {
    return false;  // a console, the null device or no stream: nothing to mix
  }
  const HANDLE named =
      CreateFileW(std::filesystem::path(name).c_str(), 0,
                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                  FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  FILE_ID_INFO named_id{};
  const bool known = identity_of(named, named_id);
  if (named != INVALID_HANDLE_VALUE) {
    CloseHandle(named);
  }
  // Wine gives a stream inherited from its Unix side no volume: the file's
  // identifier decides alone then.
  const bool same_volume = open_id.VolumeSerialNumber == 0 ||
                           open_id.VolumeSerialNumber == named_id.VolumeSerialNumber;
  return known && same_volume &&
         std::memcmp(&open_id.FileId, &named_id.FileId, sizeof open_id.FileId) == 0;
}

#else

bool names_standard_stream(const std::string& name, standard_stream stream) {
  const int descriptor = stream == standard_stream::input    ? STDIN_FILENO
                         : stream == standard_stream::output ? STDOUT_FILENO
                                                             : STDERR_FILENO;
  struct stat open_file {};
  struct stat named {};
  struct stat null_device {};
  const bool same = fstat(descriptor, &open_file) == 0 && stat(name.c_str(), &named) == 0 &&
                    open_file.st_dev == named.st_dev && open_file.st_ino == named.st_ino;
  // What goes to the null device mixes with nothing.
  const bool null = stat("/dev/null", &null_device) == 0 && named.st_dev == null_device.st_dev &&
                    named.st_ino == null_device.st_ino;
  return same && !null;
}

#endif

}  // namespace pathreplay
