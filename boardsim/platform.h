// The system calls the simulated board makes: only platform_posix.cpp and platform_windows.cpp know
// the system, and every rule of the library is plain C++ written once over these. Paths are UTF-8.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace boardsim::platform {

// The value of an environment variable; empty when unset.
std::string environment(const char* name);

// The user's folder for the state of programs, the state folder's parent. False, with the reason,
// when none can be determined.
bool user_state_folder(std::string& folder, std::string& error);

// Paths and folders. separators: what ends a folder's name in a path, the first what joins a folder
// and a name. root_length: how much of path names no folder to create (the root, a drive, a share).
// make_folder makes one folder, readable and writable by the user alone; exists tells that the name
// was taken.
extern const std::string_view separators;
std::size_t root_length(const std::string& path);
bool make_folder(const std::string& path, bool& exists);

// Which file a path named: another file under the same name is another identity.
struct file_identity {
  std::uint64_t device = 0;
  std::uint64_t index = 0;
  bool operator==(const file_identity&) const = default;
};

// What a path (look_up) or an open file (status_of) is. Not found: it cannot be looked at (missing:
// it does not exist), though kind may still tell a folder.
enum class file_kind { disk, pipe, folder, device };
struct file_status {
  bool found = false;
  bool missing = false;
  file_kind kind = file_kind::device;
  file_identity identity;
  std::uint64_t size = 0;
  // Whether both are one file that exists.
  bool same_file(const file_status& other) const {
    return found && other.found && identity == other.identity;
  }
};
file_status look_up(const std::string& path);

// Guards the mapping at bytes (from map_shared) against another program truncating its file: a
// store would then fault. The faulting page is replaced by private memory holding levels
// (level_count characters, kept up to date by the caller), report is written on standard error
// while *reporting holds, and the store goes on. Null bytes lifts the guard.
void guard_mapping(char* bytes, const char* levels, std::size_t level_count,
                   const std::string& report, const bool* reporting);
// Whether the guard has replaced the mapping.
bool mapping_lost();

// Open files. None takes descriptors 0 to 2, nor passes to child processes. last_error() is the
// system's text for the latest failure.
using file_handle = std::intptr_t;
inline constexpr file_handle no_file = -1;  // as INVALID_HANDLE_VALUE is on Windows
std::string last_error();

// Opens path to take records, created when missing, with read access too where granted (readable
// tells). Refuses what takes no records (a socket, a folder) and a FIFO that no process reads (it
// would block the writer). alone: for this process only while it lives; a file that another process
// holds so is refused "in use".
file_handle open_records(const std::string& path, bool alone, bool& readable, std::string& error);
// A file that did not exist, for reading and appending; exists tells when the name was taken.
// private_file: readable by the user alone.
file_handle create_new(const std::string& path, bool private_file, bool& exists);
void close_file(file_handle file);
// An existing file, for reading and writing; missing tells that there is none, dangling that the
// name is a symbolic link to nothing.
file_handle open_existing(const std::string& path, bool& missing, bool& dangling);
file_status status_of(file_handle file);
// size bytes of the file mapped shared and writable: stores reach the file without a system call
// and outlive the process. Null when it cannot.
char* map_shared(file_handle file, std::size_t size);
void unmap(char* bytes, std::size_t size);
// Gives the file size bytes that are really allocated on the disk, so that a full disk shows here
// and never later as a fault of a mapped store.
bool reserve_space(file_handle file, std::uint64_t size);
// The names in folder (not "." nor ".."); false when it cannot be read.
bool folder_entries(const std::string& folder, std::vector<std::string>& names);
// Standard output (1) or error (2).
file_handle standard_stream(int number);

// Marks the file as used for the log or the trace by this process; false, with the reason, when
// another process uses it for the other purpose (or, for a trace, at all). Where the system cannot
// mark, nothing is marked.
bool mark_use(file_handle file, bool trace, std::string& error);

// The appenders' turn on a file on disk, taken without waiting.
enum class turn { taken, busy, failed };
turn try_turn(file_handle file);
void end_turn(file_handle file);

bool size_of(file_handle file, std::uint64_t& size);
bool read_at(file_handle file, std::uint64_t at, char* data, std::size_t size, std::size_t& got);
// Writes all of data, at the end of a file on disk.
bool write_all(file_handle file, const char* data, std::size_t size);
bool cut(file_handle file, std::uint64_t size);
// The most a pipe takes in one write without mixing it with another's.
std::size_t pipe_piece();

// While one lives, a write to a pipe without a reader, or past the file-size limit, fails instead
// of ending the process, whatever the program set for those signals, and neither signal reaches the
// program. Not nested.
class quiet_writes {
 public:
  quiet_writes();
  ~quiet_writes();
  quiet_writes(const quiet_writes&) = delete;
  quiet_writes& operator=(const quiet_writes&) = delete;
};

// Puts the file at temporary under the name path, then temporary is gone. Without replace it never
// replaces a file (exists tells).
bool place(const std::string& temporary, const std::string& path, bool replace, bool& exists,
           std::string& error);
void remove_file(const std::string& path);

unsigned long process_id();
// Ends this process at once, as SIGKILL does: nothing of it runs any more.
[[noreturn]] void kill_process();
// Delivers an interrupt (SIGINT, Ctrl-C) to this process and returns once the program has taken it
// (or within a bound).
void interrupt_process();
void pause_milliseconds(int milliseconds);

// A monotonic clock in nanoseconds from an unspecified origin: it never goes back and does not
// follow changes of the wall clock.
std::uint64_t monotonic_nanoseconds();

}  // namespace boardsim::platform
