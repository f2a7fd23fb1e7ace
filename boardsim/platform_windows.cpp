// The Windows side of the simulated board: environment, folders, the mapped
// state file and the appending log, through the Win32 API. Nothing else in
// the library makes a system call. Strings cross the interface as UTF-8 and
// reach Windows as UTF-16, so any folder name works.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <objbase.h>
#include <shlobj.h>
#include <windows.h>

#include <iterator>
#include <memory>
#include <string>

#include "platform.h"

namespace boardsim::platform {
namespace {

std::wstring wide(std::string_view text) {
  if (text.empty()) {
    return {};
  }
  const int size = ::MultiByteToWideChar(
      CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring result(static_cast<std::size_t>(size), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                        result.data(), size);
  return result;
}

std::string narrow(std::wstring_view text) {
  if (text.empty()) {
    return {};
  }
  const int size = ::WideCharToMultiByte(CP_UTF8, 0, text.data(),
                                         static_cast<int>(text.size()), nullptr,
                                         0, nullptr, nullptr);
  std::string result(static_cast<std::size_t>(size), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                        result.data(), size, nullptr, nullptr);
  return result;
}

// The system's text for an error code, without its trailing line end.
std::string error_text(DWORD error_code) {
  wchar_t* buffer = nullptr;
  const DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
          FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error_code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::wstring text = length > 0 ? std::wstring(buffer, length)
                                 : L"error " + std::to_wstring(error_code);
  ::LocalFree(buffer);
  while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' ||
                           text.back() == L' ' || text.back() == L'.')) {
    text.pop_back();
  }
  return narrow(text);
}

bool is_separator(char c) { return c == '\\' || c == '/'; }

file_identity identity_of(const BY_HANDLE_FILE_INFORMATION& information) {
  return {information.dwVolumeSerialNumber,
          (static_cast<std::uint64_t>(information.nFileIndexHigh) << 32U) |
              information.nFileIndexLow};
}

std::string join(const std::string& folder, std::string_view name) {
  std::string path = folder;
  if (path.empty() || !is_separator(path.back())) {
    path += '\\';
  }
  path += name;
  return path;
}

bool is_folder(const std::wstring& path) {
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES &&
         (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

struct handle_closer {
  void operator()(HANDLE handle) const { ::CloseHandle(handle); }
};
using owned_handle = std::unique_ptr<void, handle_closer>;

owned_handle own(HANDLE handle) {
  return owned_handle(handle == INVALID_HANDLE_VALUE ? nullptr : handle);
}

bool write_whole(HANDLE file, const char* data, std::size_t size) {
  while (size > 0) {
    const DWORD piece =
        size > 0x40000000U ? 0x40000000U : static_cast<DWORD>(size);
    DWORD written = 0;
    if (::WriteFile(file, data, piece, &written, nullptr) == 0) {
      return false;
    }
    data += written;
    size -= written;
  }
  return true;
}

// A new file in folder holding content, under a name no other process
// uses: the process id and a counter, retried while the name is taken.
bool write_temporary(const std::string& folder, const char* name,
                     std::string_view content, std::string& temporary_path,
                     std::string& error) {
  static unsigned counter = 0;
  for (int attempt = 0; attempt < 100; ++attempt) {
    temporary_path = join(folder, ".") + name + "." +
                     std::to_string(::GetCurrentProcessId()) + "." +
                     std::to_string(++counter);
    const std::wstring path = wide(temporary_path);
    owned_handle file =
        own(::CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                          FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
      const DWORD create_error = ::GetLastError();
      if (create_error == ERROR_FILE_EXISTS ||
          create_error == ERROR_ALREADY_EXISTS) {
        continue;
      }
      error =
          "cannot create a file in " + folder + ": " + error_text(create_error);
      return false;
    }
    const bool written =
        write_whole(file.get(), content.data(), content.size());
    const DWORD write_error = ::GetLastError();
    file.reset();
    if (!written) {
      error = "cannot write " + temporary_path + ": " + error_text(write_error);
      ::DeleteFileW(path.c_str());
      return false;
    }
    return true;
  }
  error =
      "cannot create a file in " + folder + ": every temporary name is taken";
  return false;
}

// Access for the current user alone, inherited by what is made inside: the
// counterpart of mode 0700. Null when the user cannot be determined; the
// folder then takes the access of its parent.
class private_access {
 public:
  private_access() {
    HANDLE token = nullptr;
    if (::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token) == 0) {
      return;
    }
    DWORD size = 0;
    ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    user_.resize(size);
    const bool have_user =
        size > 0 &&
        ::GetTokenInformation(token, TokenUser, user_.data(), size, &size) != 0;
    ::CloseHandle(token);
    if (!have_user) {
      return;
    }
    PSID sid = reinterpret_cast<TOKEN_USER*>(user_.data())->User.Sid;
    acl_.resize(sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) + ::GetLengthSid(sid));
    auto* const acl = reinterpret_cast<ACL*>(acl_.data());
    if (::InitializeAcl(acl, static_cast<DWORD>(acl_.size()), ACL_REVISION) ==
            0 ||
        ::AddAccessAllowedAceEx(acl, ACL_REVISION,
                                OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE,
                                FILE_ALL_ACCESS, sid) == 0 ||
        ::InitializeSecurityDescriptor(&descriptor_,
                                       SECURITY_DESCRIPTOR_REVISION) == 0 ||
        ::SetSecurityDescriptorDacl(&descriptor_, TRUE, acl, FALSE) == 0 ||
        ::SetSecurityDescriptorControl(&descriptor_, SE_DACL_PROTECTED,
                                       SE_DACL_PROTECTED) == 0) {
      return;
    }
    attributes_.nLength = sizeof attributes_;
    attributes_.lpSecurityDescriptor = &descriptor_;
    attributes_.bInheritHandle = FALSE;
    ready_ = true;
  }

  SECURITY_ATTRIBUTES* attributes() { return ready_ ? &attributes_ : nullptr; }

 private:
  std::string user_;
  std::string acl_;
  SECURITY_DESCRIPTOR descriptor_{};
  SECURITY_ATTRIBUTES attributes_{};
  bool ready_ = false;
};

// The length of the part of path that names no folder to create: a drive
// ("C:", "C:\"), a server's share ("\\server\share\"), a device or
// long-path prefix ("\\?\C:\"), or a leading separator.
std::size_t root_length(const std::string& path) {
  std::size_t skip_parts = 0;
  std::size_t at = 0;
  if (path.size() >= 2 && is_separator(path[0]) && is_separator(path[1])) {
    at = 2;
    skip_parts = 2;  // the server and the share, or "?" and the drive
  } else if (path.size() >= 2 && path[1] == ':') {
    at = 2;
  }
  for (; skip_parts > 0 && at < path.size(); --skip_parts) {
    while (at < path.size() && !is_separator(path[at])) {
      ++at;
    }
    if (skip_parts > 1 && at < path.size()) {
      ++at;
    }
  }
  while (at < path.size() && is_separator(path[at])) {
    ++at;
  }
  return at;
}

}  // namespace

std::string file_path(const std::string& folder, const char* name) {
  return join(folder, name);
}

std::string environment(const char* name) {
  const std::wstring wide_name = wide(name);
  std::wstring value(64, L'\0');
  for (;;) {
    const DWORD size = ::GetEnvironmentVariableW(
        wide_name.c_str(), value.data(), static_cast<DWORD>(value.size()));
    if (size == 0) {
      return {};  // unset or empty
    }
    if (size < value.size()) {
      value.resize(size);
      return narrow(value);
    }
    value.resize(size);  // the size needed, with the terminating null
  }
}

bool default_state_folder(std::string& folder, std::string& error) {
  // The user's local application data, which does not roam: the levels
  // belong to this machine's board. The variable first, as Windows sets it
  // for every process; the shell's own answer when it is missing.
  const std::string local = environment("LOCALAPPDATA");
  if (!local.empty()) {
    folder = join(local, "boardsim");
    return true;
  }
  wchar_t* known = nullptr;
  const HRESULT found = ::SHGetKnownFolderPath(
      FOLDERID_LocalAppData, KF_FLAG_DEFAULT, nullptr, &known);
  if (SUCCEEDED(found) && known != nullptr && *known != L'\0') {
    folder = join(narrow(known), "boardsim");
    ::CoTaskMemFree(known);
    return true;
  }
  ::CoTaskMemFree(known);
  error =
      "no state folder: BOARDSIM_DIR and LOCALAPPDATA are unset or empty, and "
      "the local application data folder is unknown";
  return false;
}

bool make_private_folder(const std::string& folder, std::string& error) {
  if (folder.empty()) {
    error = "the folder name is empty";
    return false;
  }
  if (is_folder(wide(folder))) {
    return true;
  }
  private_access access;
  // Each missing folder along the path, parents first.
  std::size_t end = root_length(folder);
  while (end < folder.size()) {
    while (end < folder.size() && !is_separator(folder[end])) {
      ++end;
    }
    const std::string prefix = folder.substr(0, end);
    while (end < folder.size() && is_separator(folder[end])) {
      ++end;
    }
    const std::wstring wide_prefix = wide(prefix);
    if (::CreateDirectoryW(wide_prefix.c_str(), access.attributes()) != 0) {
      continue;
    }
    const DWORD create_error = ::GetLastError();
    if (is_folder(wide_prefix)) {
      continue;
    }
    error = create_error == ERROR_ALREADY_EXISTS
                ? prefix + " exists and is not a folder"
                : "cannot create " + prefix + ": " + error_text(create_error);
    return false;
  }
  return true;
}

mapped_file map_file(const std::string& folder, const char* name,
                     std::size_t size) {
  mapped_file result;
  const std::string path = join(folder, name);
  // Other processes may read, write, map, replace or delete the file
  // meanwhile, as on POSIX systems.
  owned_handle file = own(
      ::CreateFileW(wide(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) {
    const DWORD open_error = ::GetLastError();
    if (open_error == ERROR_FILE_NOT_FOUND) {
      result.status = map_status::missing;
    } else {
      result.error = "cannot open " + path + ": " + error_text(open_error);
    }
    return result;
  }
  LARGE_INTEGER file_size{};
  if (::GetFileType(file.get()) != FILE_TYPE_DISK) {
    result.error = path + " is not a regular file";
  } else if (::GetFileSizeEx(file.get(), &file_size) == 0) {
    result.error =
        "cannot examine " + path + ": " + error_text(::GetLastError());
  } else if (static_cast<std::uint64_t>(file_size.QuadPart) != size) {
    result.status = map_status::wrong_size;
    result.found_size = static_cast<std::uint64_t>(file_size.QuadPart);
  } else {
    // The view keeps the mapping and the file; both handles can go.
    owned_handle mapping =
        own(::CreateFileMappingW(file.get(), nullptr, PAGE_READWRITE, 0,
                                 static_cast<DWORD>(size), nullptr));
    void* const bytes =
        mapping ? ::MapViewOfFile(mapping.get(), FILE_MAP_WRITE, 0, 0, size)
                : nullptr;
    if (bytes == nullptr) {
      result.error = "cannot map " + path + ": " + error_text(::GetLastError());
    } else {
      result.status = map_status::mapped;
      result.bytes = static_cast<char*>(bytes);
      BY_HANDLE_FILE_INFORMATION information{};
      if (::GetFileInformationByHandle(file.get(), &information) != 0) {
        result.identity = identity_of(information);
      }
    }
  }
  return result;
}

// Windows refuses to truncate a file while a view of it is mapped
// (ERROR_USER_MAPPED_FILE): a store never faults, nothing to guard.
void guard_mapping(char*, const char*, std::size_t, const std::string&,
                   const bool*) {}

bool mapping_lost() { return false; }

file_presence compare_file(const std::string& folder, const char* name,
                           const file_identity& identity, std::uint64_t size,
                           std::uint64_t& found_size) {
  owned_handle file = own(::CreateFileW(
      wide(join(folder, name)).c_str(), 0,
      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
      OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) {
    const DWORD open_error = ::GetLastError();
    return open_error == ERROR_FILE_NOT_FOUND ? file_presence::missing
                                              : file_presence::unknown;
  }
  BY_HANDLE_FILE_INFORMATION information{};
  if (::GetFileInformationByHandle(file.get(), &information) == 0) {
    return file_presence::unknown;
  }
  const file_identity found = identity_of(information);
  if (found.device != identity.device || found.index != identity.index) {
    return file_presence::replaced;
  }
  found_size = (static_cast<std::uint64_t>(information.nFileSizeHigh) << 32U) |
               information.nFileSizeLow;
  if (found_size == size) {
    return file_presence::same;
  }
  return found_size < size ? file_presence::truncated : file_presence::extended;
}

void unmap_file(char* bytes, std::size_t /*size*/) { ::UnmapViewOfFile(bytes); }

bool create_file_whole(const std::string& folder, const char* name,
                       std::string_view content, bool& created,
                       std::string& error) {
  std::string temporary;
  if (!write_temporary(folder, name, content, temporary, error)) {
    return false;
  }
  // Without MOVEFILE_REPLACE_EXISTING the move fails rather than replace a
  // file that another process created meanwhile.
  const std::string path = join(folder, name);
  const std::wstring wide_temporary = wide(temporary);
  const bool moved =
      ::MoveFileExW(wide_temporary.c_str(), wide(path).c_str(), 0) != 0;
  const DWORD move_error = ::GetLastError();
  if (moved) {
    created = true;
    return true;
  }
  ::DeleteFileW(wide_temporary.c_str());
  if (move_error == ERROR_ALREADY_EXISTS || move_error == ERROR_FILE_EXISTS) {
    created = false;
    return true;
  }
  error = "cannot create " + path + ": " + error_text(move_error);
  return false;
}

bool replace_file_whole(const std::string& folder, const char* name,
                        std::string_view content, std::string& error) {
  std::string temporary;
  if (!write_temporary(folder, name, content, temporary, error)) {
    return false;
  }
  const std::string path = join(folder, name);
  const std::wstring wide_temporary = wide(temporary);
  if (::MoveFileExW(wide_temporary.c_str(), wide(path).c_str(),
                    MOVEFILE_REPLACE_EXISTING) == 0) {
    error = "cannot replace " + path + ": " + error_text(::GetLastError());
    ::DeleteFileW(wide_temporary.c_str());
    return false;
  }
  return true;
}

// The log and the trace. Appenders of a file on disk take turns under a
// lock on one byte far past any end (a lock on the data itself would keep
// readers out), find the end, remove a cut last record that a killed
// process left (or end it, where the file cannot be cut), append, and cut
// a failed append back to where it started. A turn is waited for within a
// bound. The trace is opened without write sharing: one process at a time,
// and a log that another process appends to (with write access) cannot be
// a trace, nor the reverse.
namespace {

struct record_file {
  HANDLE handle = INVALID_HANDLE_VALUE;
  bool disk = false;  // locked, repaired and cut back; not a device or pipe
  bool held = false;  // this process's alone (the trace): no lock needed
};
record_file record_files[4];
int record_file_count = 0;

// No record of the library is longer: an unterminated tail longer than this
// is not a cut record of its own, and is kept.
constexpr DWORD longest_record = 128;
// Pieces written to a pipe: as on POSIX systems, each ends at a record.
constexpr std::size_t pipe_piece = 4096;

OVERLAPPED lock_place() {
  OVERLAPPED place{};
  place.Offset = 0xFFFFFFFEU;
  place.OffsetHigh = 0x7FFFFFFFU;
  return place;
}

// The appenders' turn, waited for at most wait_ms: false with
// ERROR_LOCK_VIOLATION when another process held it all that time.
bool lock_within(HANDLE file, int wait_ms) {
  const ULONGLONG give_up = ::GetTickCount64() + static_cast<ULONGLONG>(wait_ms);
  for (;;) {
    OVERLAPPED place = lock_place();
    if (::LockFileEx(file, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0,
                     1, 0, &place) != 0) {
      return true;
    }
    if (::GetLastError() != ERROR_LOCK_VIOLATION || ::GetTickCount64() >= give_up) {
      return false;
    }
    ::Sleep(2);
  }
}

bool set_end(HANDLE file, std::uint64_t size) {
  LARGE_INTEGER at{};
  at.QuadPart = static_cast<LONGLONG>(size);
  return ::SetFilePointerEx(file, at, nullptr, FILE_BEGIN) != 0 &&
         ::SetEndOfFile(file) != 0;
}

bool read_at(HANDLE file, std::uint64_t start, char* data, DWORD size, DWORD& got) {
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(start);
  at.OffsetHigh = static_cast<DWORD>(start >> 32U);
  got = 0;
  return ::ReadFile(file, data, size, &got, &at) != 0;
}

// Where an append starts: after the last whole record (see the POSIX side).
// False when the end cannot be read.
bool record_boundary(HANDLE file, std::uint64_t size, std::uint64_t& boundary,
                     bool& line_end_first) {
  line_end_first = false;
  boundary = size;
  if (size == 0) {
    return true;
  }
  char tail[longest_record];
  const std::uint64_t start = size > longest_record ? size - longest_record : 0;
  DWORD got = 0;
  if (!read_at(file, start, tail, static_cast<DWORD>(size - start), got) ||
      got != size - start) {
    return false;
  }
  if (tail[got - 1] == '\n') {
    return true;
  }
  DWORD keep = got;
  while (keep > 0 && tail[keep - 1] != '\n') {
    --keep;
  }
  if (keep == 0 && start > 0) {
    line_end_first = true;
  } else if (set_end(file, start + keep)) {
    boundary = start + keep;
  } else {
    line_end_first = true;  // cannot be cut: the cut record stays, ended
  }
  return true;
}

bool same_file(HANDLE first, HANDLE second) {
  BY_HANDLE_FILE_INFORMATION one{};
  BY_HANDLE_FILE_INFORMATION other{};
  if (first == nullptr || first == INVALID_HANDLE_VALUE || second == nullptr ||
      second == INVALID_HANDLE_VALUE ||
      ::GetFileInformationByHandle(first, &one) == 0 ||
      ::GetFileInformationByHandle(second, &other) == 0) {
    return false;
  }
  const file_identity a = identity_of(one);
  const file_identity b = identity_of(other);
  return a.device == b.device && a.index == b.index;
}

// What a file on disk may not be (see platform.h): the program's standard
// output or error, a file that cannot be read back, a file holding
// something other than the caller's records.
bool check_record_file(HANDLE file, bool readable, bool for_trace,
                       ownership_check is_own, std::string& error) {
  if (::GetFileType(file) != FILE_TYPE_DISK) {
    return true;
  }
  if (same_file(file, ::GetStdHandle(STD_OUTPUT_HANDLE))) {
    error = "it is the program's standard output";
    return false;
  }
  if (same_file(file, ::GetStdHandle(STD_ERROR_HANDLE))) {
    error = "it is the program's standard error";
    return false;
  }
  if (!readable) {
    error = "it cannot be read back (write access only), so its end cannot be checked";
    return false;
  }
  LARGE_INTEGER size{};
  if (::GetFileSizeEx(file, &size) == 0) {
    error = error_text(::GetLastError());
    return false;
  }
  if (size.QuadPart == 0) {
    return true;
  }
  char head[head_size];
  DWORD got = 0;
  if (!read_at(file, 0, head, static_cast<DWORD>(sizeof head), got)) {
    error = "cannot read it: " + error_text(::GetLastError());
    return false;
  }
  if (!is_own(std::string_view(head, got), got >= size.QuadPart)) {
    error = for_trace
                ? "it holds something other than a trace of this library, and is left as it is"
                : "it holds something other than a call log of this library, and is left as it is";
    return false;
  }
  return true;
}

file_handle keep_record_file(HANDLE handle, bool held, std::string& error) {
  if (record_file_count == static_cast<int>(std::size(record_files))) {
    ::CloseHandle(handle);
    error = "too many files";
    return no_file;
  }
  record_files[record_file_count] = {
      handle, ::GetFileType(handle) == FILE_TYPE_DISK, held};
  return record_file_count++;
}

bool write_in_pieces(HANDLE file, const char* data, std::size_t size) {
  while (size > 0) {
    std::size_t piece = size;
    if (piece > pipe_piece) {
      piece = pipe_piece;
      while (piece > 0 && data[piece - 1] != '\n') {
        --piece;
      }
      if (piece == 0) {
        piece = pipe_piece;
      }
    }
    if (!write_whole(file, data, piece)) {
      return false;
    }
    data += piece;
    size -= piece;
  }
  return true;
}

}  // namespace

bool same_file(const std::string& first, const std::string& second) {
  const auto open = [](const std::string& path) {
    return own(::CreateFileW(wide(path).c_str(), 0,
                             FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                             nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS,
                             nullptr));
  };
  const owned_handle one = open(first);
  const owned_handle other = open(second);
  return one && other && same_file(one.get(), other.get());
}

file_handle open_for_append(const std::string& path, ownership_check is_own,
                            std::string& error) {
  // Read and write access to check, repair and cut back; a file that grants
  // append access alone is refused. Not inherited by child processes.
  const std::wstring wide_path = wide(path);
  constexpr DWORD sharing = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  bool readable = true;
  HANDLE file = ::CreateFileW(wide_path.c_str(), GENERIC_READ | GENERIC_WRITE,
                              sharing, nullptr, OPEN_ALWAYS,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE && ::GetLastError() == ERROR_ACCESS_DENIED) {
    readable = false;
    file = ::CreateFileW(wide_path.c_str(), FILE_APPEND_DATA, sharing, nullptr,
                         OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  }
  if (file == INVALID_HANDLE_VALUE) {
    error = error_text(::GetLastError());
    return no_file;
  }
  if (!check_record_file(file, readable, false, is_own, error)) {
    ::CloseHandle(file);
    return no_file;
  }
  return keep_record_file(file, false, error);
}

file_handle open_for_writing(const std::string& path, ownership_check is_own,
                             std::string& error) {
  // Without write sharing: while another process writes it, the open fails
  // and leaves the file as it is. Emptied only once checked.
  const HANDLE file = ::CreateFileW(
      wide(path).c_str(), GENERIC_READ | GENERIC_WRITE,
      FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
      FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD open_error = ::GetLastError();
    error = open_error == ERROR_SHARING_VIOLATION
                ? std::string("it is in use by another process")
                : error_text(open_error);
    return no_file;
  }
  if (!check_record_file(file, true, true, is_own, error) ||
      (::GetFileType(file) == FILE_TYPE_DISK && !set_end(file, 0))) {
    if (error.empty()) {
      error = error_text(::GetLastError());
    }
    ::CloseHandle(file);
    return no_file;
  }
  return keep_record_file(file, true, error);
}

file_handle create_side_file(const std::string& path, std::string& side_path,
                             std::string& error) {
  const std::string stem = path + "." + std::to_string(::GetCurrentProcessId());
  for (int number = 0; number < 100; ++number) {
    side_path = number == 0 ? stem : stem + "-" + std::to_string(number);
    const HANDLE file = ::CreateFileW(wide(side_path).c_str(), GENERIC_READ | GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                      CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
      return keep_record_file(file, true, error);
    }
    const DWORD create_error = ::GetLastError();
    if (create_error != ERROR_FILE_EXISTS && create_error != ERROR_ALREADY_EXISTS) {
      error = "cannot create " + side_path + ": " + error_text(create_error);
      return no_file;
    }
  }
  error = "cannot create " + stem + ": " + error_text(ERROR_FILE_EXISTS);
  return no_file;
}

append_result append_records(file_handle handle, const char* data,
                             std::size_t size, int wait_ms, std::string& error) {
  const record_file& file = record_files[handle];
  if (!file.disk) {
    if (!write_in_pieces(file.handle, data, size)) {
      error = error_text(::GetLastError());
      return append_result::failed;
    }
    return append_result::written;
  }
  if (!file.held && !lock_within(file.handle, wait_ms)) {
    if (::GetLastError() == ERROR_LOCK_VIOLATION) {
      return append_result::busy;
    }
    error = "cannot lock it: " + error_text(::GetLastError());
    return append_result::failed;
  }
  LARGE_INTEGER end{};
  bool written = ::GetFileSizeEx(file.handle, &end) != 0;
  bool line_end_first = false;
  std::uint64_t start = 0;
  if (!written) {
    error = error_text(::GetLastError());
  } else if (!record_boundary(file.handle, static_cast<std::uint64_t>(end.QuadPart),
                              start, line_end_first)) {
    written = false;
    error = "cannot read back its end: " + error_text(::GetLastError());
  } else {
    LARGE_INTEGER at{};
    at.QuadPart = static_cast<LONGLONG>(start);
    written = ::SetFilePointerEx(file.handle, at, nullptr, FILE_BEGIN) != 0 &&
              (!line_end_first || write_whole(file.handle, "\n", 1)) &&
              write_whole(file.handle, data, size);
    if (!written) {
      error = error_text(::GetLastError());
      if (!set_end(file.handle, start)) {
        error += " (and it cannot be cut back: its last record may stand cut)";
      }
    }
  }
  if (!file.held) {
    OVERLAPPED place = lock_place();
    ::UnlockFileEx(file.handle, 0, 1, 0, &place);
  }
  return written ? append_result::written : append_result::failed;
}

std::uint64_t monotonic_nanoseconds() {
  LARGE_INTEGER frequency{};
  LARGE_INTEGER count{};
  ::QueryPerformanceFrequency(&frequency);
  ::QueryPerformanceCounter(&count);
  // Whole seconds and the rest apart, so that the product cannot overflow.
  const auto ticks = static_cast<std::uint64_t>(count.QuadPart);
  const auto per_second = static_cast<std::uint64_t>(frequency.QuadPart);
  return ticks / per_second * 1000000000U +
         ticks % per_second * 1000000000U / per_second;
}

void write_error(std::string_view text) {
  // Straight to the handle, past the C library's text mode: the report
  // lines end in "\n" as on other systems.
  const HANDLE standard_error = ::GetStdHandle(STD_ERROR_HANDLE);
  if (standard_error != nullptr && standard_error != INVALID_HANDLE_VALUE) {
    write_whole(standard_error, text.data(), text.size());
  }
}

}  // namespace boardsim::platform
