// platform.h over the Win32 API. No rule of the library lives here. Strings cross the interface as
// UTF-8 and reach Windows as UTF-16, so any folder name works.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <objbase.h>
#include <shlobj.h>
#include <windows.h>

#include <algorithm>
#include <string>

#include "platform.h"
#include "whole_file.h"

namespace boardsim::platform {
namespace {

std::wstring wide(std::string_view text) {
  if (text.empty()) {
    return {};
  }
  const int size =
      ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  std::wstring result(static_cast<std::size_t>(size), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), result.data(),
                        size);
  return result;
}

std::string narrow(std::wstring_view text) {
  if (text.empty()) {
    return {};
  }
  const int size = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                         nullptr, 0, nullptr, nullptr);
  std::string result(static_cast<std::size_t>(size), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), result.data(), size,
                        nullptr, nullptr);
  return result;
}

// The system's text for an error code, without its trailing line end.
std::string error_text(DWORD error_code) {
  wchar_t* buffer = nullptr;
  const DWORD length = ::FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error_code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::wstring text =
      length > 0 ? std::wstring(buffer, length) : L"error " + std::to_wstring(error_code);
  ::LocalFree(buffer);
  text.erase(text.find_last_not_of(L"\r\n .") + 1);  // npos + 1 is 0: nothing left
  return narrow(text);
}

HANDLE handle_of(file_handle file) { return reinterpret_cast<HANDLE>(file); }

// Access for the current user alone, inherited by what is made inside: the counterpart of mode
// 0700. False when the user cannot be determined; the folder then takes the access of its parent.
struct private_access {
  std::string user;
  std::string acl;
  SECURITY_DESCRIPTOR descriptor{};
  SECURITY_ATTRIBUTES attributes{sizeof(SECURITY_ATTRIBUTES), &descriptor, FALSE};
};

bool make_private(private_access& access) {
  HANDLE token = nullptr;
  if (::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token) == 0) {
    return false;
  }
  DWORD size = 0;
  ::GetTokenInformation(token, TokenUser, nullptr, 0, &size);
  access.user.resize(size);
  const bool have_user =
      size > 0 && ::GetTokenInformation(token, TokenUser, access.user.data(), size, &size) != 0;
  ::CloseHandle(token);
  if (!have_user) {
    return false;
  }
  PSID sid = reinterpret_cast<TOKEN_USER*>(access.user.data())->User.Sid;
  access.acl.resize(sizeof(ACL) + sizeof(ACCESS_ALLOWED_ACE) + ::GetLengthSid(sid));
  auto* const acl = reinterpret_cast<ACL*>(access.acl.data());
  return ::InitializeAcl(acl, static_cast<DWORD>(access.acl.size()), ACL_REVISION) != 0 &&
         ::AddAccessAllowedAceEx(acl, ACL_REVISION, OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE,
                                 FILE_ALL_ACCESS, sid) != 0 &&
         ::InitializeSecurityDescriptor(&access.descriptor, SECURITY_DESCRIPTOR_REVISION) != 0 &&
         ::SetSecurityDescriptorDacl(&access.descriptor, TRUE, acl, FALSE) != 0 &&
         ::SetSecurityDescriptorControl(&access.descriptor, SE_DACL_PROTECTED, SE_DACL_PROTECTED) !=
             0;
}

OVERLAPPED turn_place() {
  OVERLAPPED place{};
  place.Offset = 0xFFFFFFFEU;
  place.OffsetHigh = 0x7FFFFFFFU;
  return place;
}

}  // namespace

const std::string_view separators = "\\/";

// The length of the part of path that names no folder to create: a drive ("C:", "C:\"), a server's
// share ("\\server\share\"), a device or long-path prefix ("\\?\C:\"), or a leading separator.
std::size_t root_length(const std::string& path) {
  const auto is_separator = [](char c) { return separators.find(c) != std::string_view::npos; };
  std::size_t at = 0;
  if (path.size() >= 2 && is_separator(path[0]) && is_separator(path[1])) {
    // The server and the share, or "?" and the drive.
    const std::size_t server_end = path.find_first_of(separators, 2);
    at = server_end == std::string::npos
             ? path.size()
             : std::min(path.find_first_of(separators, server_end + 1), path.size());
  } else if (path.size() >= 2 && path[1] == ':') {
    at = 2;
  }
  return std::min(path.find_first_not_of(separators, at), path.size());
}

std::string environment(const char* name) {
  const std::wstring wide_name = wide(name);
  std::wstring value(64, L'\0');
  for (;;) {
    const DWORD size = ::GetEnvironmentVariableW(wide_name.c_str(), value.data(),
                                                 static_cast<DWORD>(value.size()));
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

bool user_state_folder(std::string& folder, std::string& error) {
  // The user's local application data, which does not roam: the levels belong to this machine's
  // board. The variable first, as Windows sets it for every process; the shell's own answer when it
  // is missing.
  folder = environment("LOCALAPPDATA");
  if (folder.empty()) {
    wchar_t* known = nullptr;
    const HRESULT found =
        ::SHGetKnownFolderPath(FOLDERID_LocalAppData, KF_FLAG_DEFAULT, nullptr, &known);
    if (SUCCEEDED(found) && known != nullptr) {
      folder = narrow(known);
    }
    ::CoTaskMemFree(known);
  }
  if (!folder.empty()) {
    return true;
  }
  error =
      "no state folder: BOARDSIM_DIR and LOCALAPPDATA are unset or empty, and "
      "the local application data folder is unknown";
  return false;
}

bool make_folder(const std::string& path, bool& exists) {
  private_access access;
  const bool made = ::CreateDirectoryW(wide(path).c_str(),
                                       make_private(access) ? &access.attributes : nullptr) != 0;
  exists = !made && ::GetLastError() == ERROR_ALREADY_EXISTS;
  return made;
}

file_handle open_existing(const std::string& path, bool& missing, bool& dangling) {
  // Other processes may read, write, map, replace or delete the file meanwhile, as on POSIX
  // systems.
  const HANDLE file = ::CreateFileW(wide(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  missing = file == INVALID_HANDLE_VALUE && ::GetLastError() == ERROR_FILE_NOT_FOUND;
  dangling = false;
  return reinterpret_cast<file_handle>(file);
}

// The view keeps the mapping and the file; both handles can go.
char* map_shared(file_handle file, std::size_t size) {
  const HANDLE mapping = ::CreateFileMappingW(handle_of(file), nullptr, PAGE_READWRITE, 0,
                                              static_cast<DWORD>(size), nullptr);
  void* const view = mapping ? ::MapViewOfFile(mapping, FILE_MAP_WRITE, 0, 0, size) : nullptr;
  close_file(mapping ? reinterpret_cast<file_handle>(mapping) : no_file);
  return static_cast<char*>(view);
}

void unmap(char* bytes, std::size_t /*size*/) { ::UnmapViewOfFile(bytes); }

// Setting the end of the file allocates its clusters.
bool reserve_space(file_handle file, std::uint64_t size) {
  FILE_END_OF_FILE_INFO end{};
  end.EndOfFile.QuadPart = static_cast<LONGLONG>(size);
  return ::SetFileInformationByHandle(handle_of(file), FileEndOfFileInfo, &end, sizeof end) != 0;
}

bool folder_entries(const std::string& folder, std::vector<std::string>& names) {
  WIN32_FIND_DATAW found{};
  const HANDLE search = ::FindFirstFileW(wide(file_path(folder, "*")).c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) {
    return false;
  }
  do {
    const std::string name = narrow(found.cFileName);
    if (name != "." && name != "..") {
      names.push_back(name);
    }
  } while (::FindNextFileW(search, &found) != 0);
  ::FindClose(search);
  return true;
}

// Windows refuses to truncate a file while a view of it is mapped (ERROR_USER_MAPPED_FILE): a store
// never faults, nothing to guard.
void guard_mapping(char*, const char*, std::size_t, const std::string&, const bool*) {}

bool mapping_lost() { return false; }

// Opened without access, which every file grants; a folder does not open so, and tells its kind by
// its attributes.
file_status look_up(const std::string& path) {
  const std::wstring wide_path = wide(path);
  const HANDLE file =
      ::CreateFileW(wide_path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  file_status status;
  status.missing = file == INVALID_HANDLE_VALUE && ::GetLastError() == ERROR_FILE_NOT_FOUND;
  if (file != INVALID_HANDLE_VALUE) {
    status = status_of(reinterpret_cast<file_handle>(file));
    close_file(reinterpret_cast<file_handle>(file));
  }
  const DWORD attributes = ::GetFileAttributesW(wide_path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    status.kind = file_kind::folder;
  }
  return status;
}

std::string last_error() { return error_text(::GetLastError()); }

// Read and write access to check, repair and cut back; a file that grants append access alone is
// taken for appending but refused as unreadable. For this process alone: without write sharing, so
// that while another process writes it the open fails and leaves the file as it is.
file_handle open_records(const std::string& path, bool alone, bool& readable, std::string& error) {
  const std::wstring wide_path = wide(path);
  const DWORD sharing = FILE_SHARE_READ | FILE_SHARE_DELETE | (alone ? 0 : FILE_SHARE_WRITE);
  readable = true;
  HANDLE file = ::CreateFileW(wide_path.c_str(), GENERIC_READ | GENERIC_WRITE, sharing, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE && !alone && ::GetLastError() == ERROR_ACCESS_DENIED) {
    readable = false;
    file = ::CreateFileW(wide_path.c_str(), FILE_APPEND_DATA, sharing, nullptr, OPEN_ALWAYS,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  }
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD open_error = ::GetLastError();
    error = open_error == ERROR_SHARING_VIOLATION && alone
                ? std::string("it is in use by another process")
                : error_text(open_error);
  }
  return reinterpret_cast<file_handle>(file);
}

file_handle create_new(const std::string& path, bool /*private_file*/, bool& exists) {
  const HANDLE file = ::CreateFileW(wide(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
  const DWORD create_error = ::GetLastError();
  exists = file == INVALID_HANDLE_VALUE &&
           (create_error == ERROR_FILE_EXISTS || create_error == ERROR_ALREADY_EXISTS);
  return reinterpret_cast<file_handle>(file);  // INVALID_HANDLE_VALUE is no_file
}

void close_file(file_handle file) {
  if (file != no_file) {
    ::CloseHandle(handle_of(file));
  }
}

file_status status_of(file_handle file) {
  file_status status;
  const DWORD type = ::GetFileType(handle_of(file));
  status.kind = type == FILE_TYPE_DISK   ? file_kind::disk
                : type == FILE_TYPE_PIPE ? file_kind::pipe
                                         : file_kind::device;
  BY_HANDLE_FILE_INFORMATION information{};
  status.found = ::GetFileInformationByHandle(handle_of(file), &information) != 0;
  status.identity = {
      information.dwVolumeSerialNumber,
      (static_cast<std::uint64_t>(information.nFileIndexHigh) << 32U) | information.nFileIndexLow};
  status.size =
      (static_cast<std::uint64_t>(information.nFileSizeHigh) << 32U) | information.nFileSizeLow;
  return status;
}

file_handle standard_stream(int number) {
  return reinterpret_cast<file_handle>(
      ::GetStdHandle(number == 1 ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE));
}

// The trace's open without write sharing keeps a log and a trace apart.
bool mark_use(file_handle, bool, std::string&) { return true; }

// A lock on one byte far past any end: a lock on the data itself would keep readers out.
turn try_turn(file_handle file) {
  OVERLAPPED place = turn_place();
  if (::LockFileEx(handle_of(file), LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0,
                   &place) != 0) {
    return turn::taken;
  }
  return ::GetLastError() == ERROR_LOCK_VIOLATION ? turn::busy : turn::failed;
}

void end_turn(file_handle file) {
  OVERLAPPED place = turn_place();
  ::UnlockFileEx(handle_of(file), 0, 1, 0, &place);
}

bool size_of(file_handle file, std::uint64_t& size) {
  LARGE_INTEGER end{};
  if (::GetFileSizeEx(handle_of(file), &end) == 0) {
    return false;
  }
  size = static_cast<std::uint64_t>(end.QuadPart);
  return true;
}

bool read_at(file_handle file, std::uint64_t at, char* data, std::size_t size, std::size_t& got) {
  OVERLAPPED place{};
  place.Offset = static_cast<DWORD>(at);
  place.OffsetHigh = static_cast<DWORD>(at >> 32U);
  DWORD read = 0;
  const bool done = ::ReadFile(handle_of(file), data, static_cast<DWORD>(size), &read, &place) != 0;
  got = read;
  return done;
}

bool write_all(file_handle file, const char* data, std::size_t size) {
  const HANDLE handle = handle_of(file);
  if (::GetFileType(handle) == FILE_TYPE_DISK &&
      ::SetFilePointerEx(handle, LARGE_INTEGER{}, nullptr, FILE_END) == 0) {
    return false;
  }
  while (size > 0) {
    const DWORD piece = size > 0x40000000U ? 0x40000000U : static_cast<DWORD>(size);
    DWORD written = 0;
    if (::WriteFile(handle, data, piece, &written, nullptr) == 0) {
      return false;
    }
    data += written;
    size -= written;
  }
  return true;
}

bool cut(file_handle file, std::uint64_t size) {
  LARGE_INTEGER at{};
  at.QuadPart = static_cast<LONGLONG>(size);
  return ::SetFilePointerEx(handle_of(file), at, nullptr, FILE_BEGIN) != 0 &&
         ::SetEndOfFile(handle_of(file)) != 0;
}

// Windows does not promise that a pipe write is never split; pieces of POSIX size end at a record.
std::size_t pipe_piece() { return 4096; }

// No signal stands for a broken pipe or a file-size limit: writes just fail.
quiet_writes::quiet_writes() = default;
quiet_writes::~quiet_writes() = default;

// Without MOVEFILE_REPLACE_EXISTING the move fails rather than replace a file.
bool place(const std::string& temporary, const std::string& path, bool replace, bool& exists,
           std::string& error) {
  if (::MoveFileExW(wide(temporary).c_str(), wide(path).c_str(),
                    replace ? MOVEFILE_REPLACE_EXISTING : 0) != 0) {
    return true;
  }
  const DWORD move_error = ::GetLastError();
  exists = move_error == ERROR_ALREADY_EXISTS || move_error == ERROR_FILE_EXISTS;
  error = error_text(move_error);
  remove_file(temporary);
  return false;
}

void remove_file(const std::string& path) { ::DeleteFileW(wide(path).c_str()); }

unsigned long process_id() { return ::GetCurrentProcessId(); }

void kill_process() {
  ::TerminateProcess(::GetCurrentProcess(), 1);
  for (;;) {
    ::Sleep(INFINITE);
  }
}

// Ctrl-C goes to every process of the console; its handlers run on a thread of their own. A handler
// added now is called first: it marks the arrival and passes the event on to the program's.
namespace {
volatile LONG interrupt_arrived = 0;
BOOL WINAPI mark_interrupt(DWORD event) {
  if (event == CTRL_C_EVENT) {
    ::InterlockedExchange(&interrupt_arrived, 1);
  }
  return FALSE;
}
}  // namespace

void interrupt_process() {
  ::SetConsoleCtrlHandler(mark_interrupt, TRUE);
  if (::GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0) != 0) {
    for (int waited_ms = 0; waited_ms < 2000 && interrupt_arrived == 0; ++waited_ms) {
      ::Sleep(1);
    }
    ::Sleep(50);  // the program's handler, called after this one
  }
  ::SetConsoleCtrlHandler(mark_interrupt, FALSE);
}

void pause_milliseconds(int milliseconds) { ::Sleep(static_cast<DWORD>(milliseconds)); }

std::uint64_t monotonic_nanoseconds() {
  LARGE_INTEGER frequency{};
  LARGE_INTEGER count{};
  ::QueryPerformanceFrequency(&frequency);
  ::QueryPerformanceCounter(&count);
  // Whole seconds and the rest apart, so that the product cannot overflow.
  const auto ticks = static_cast<std::uint64_t>(count.QuadPart);
  const auto per_second = static_cast<std::uint64_t>(frequency.QuadPart);
  return ticks / per_second * 1000000000U + ticks % per_second * 1000000000U / per_second;
}

}  // namespace boardsim::platform
