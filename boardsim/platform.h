// What the simulated board needs from the operating system, kept behind
// this small interface so that the rest of the library is plain C++ and
// only platform_posix.cpp and platform_windows.cpp know the system
// calls. Paths are passed as the folder and the file name apart so
// that each platform joins them its own way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace boardsim::platform {

// The value of an environment variable; empty when unset.
std::string environment(const char* name);

// The file name in folder, joined the system's way.
std::string file_path(const std::string& folder, const char* name);

// The per-user default state folder ("boardsim" in the user's state
// folder). False, with the reason in error, when none can be determined.
bool default_state_folder(std::string& folder, std::string& error);

// Makes sure folder exists as a folder, creating it and any missing parents
// readable and writable by the user only. False with the reason otherwise.
bool make_private_folder(const std::string& folder, std::string& error);

// Which file a path named: another file under the same name is another
// identity.
struct file_identity {
  std::uint64_t device = 0;
  std::uint64_t index = 0;
};

// A file of a known size mapped shared and writable: stores into bytes reach
// the file without a system call and outlive the process.
enum class map_status { mapped, missing, wrong_size, failed };
struct mapped_file {
  map_status status = map_status::failed;
  char* bytes = nullptr;         // set when mapped
  file_identity identity;        // set when mapped
  std::uint64_t found_size = 0;  // set when wrong_size
  std::string error;             // set when failed
};
mapped_file map_file(const std::string& folder, const char* name,
                     std::size_t size);
void unmap_file(char* bytes, std::size_t size);

// Creates folder/name holding content, atomically: the file appears whole
// or not at all. Never replaces a file that exists (created is then false).
bool create_file_whole(const std::string& folder, const char* name,
                       std::string_view content, bool& created,
                       std::string& error);

// Replaces folder/name, whatever it holds, by a file holding content,
// atomically: a reader sees the old file or the new one.
bool replace_file_whole(const std::string& folder, const char* name,
                        std::string_view content, std::string& error);

// Guards the mapping at bytes (from map_file) against another program
// truncating its file: a store would then fault. The faulting page is
// replaced by private memory holding levels (level_count characters, kept
// up to date by the caller), report is written on standard error while
// *reporting holds, and the store goes on. Null bytes lifts the guard.
void guard_mapping(char* bytes, const char* levels, std::size_t level_count,
                   const std::string& report, const bool* reporting);
// Whether the guard has replaced the mapping.
bool mapping_lost();

// Whether folder/name is still the file of identity, of size bytes. When
// it is the same file of another size, found_size tells which.
enum class file_presence { same, truncated, extended, replaced, missing, unknown };
file_presence compare_file(const std::string& folder, const char* name,
                           const file_identity& identity, std::uint64_t size,
                           std::uint64_t& found_size);

// Whether two paths name one existing file.
bool same_file(const std::string& first, const std::string& second);

// The call log and the trace: files of records, each ending in a line end.
// Opening refuses what takes no records (a socket, a folder), a FIFO that
// no process reads, which would block the writer, the file of the
// program's standard output or error, a file on disk that cannot be read
// back (its content could not be checked), and a file on disk or FIFO in
// use by another process for the other purpose (a log that a process
// traces into, a trace that a process logs into). A file on disk that
// holds something must hold the caller's records: is_own gets its first
// bytes (at most head_size; whole when that is the whole file). A device
// such as /dev/null, or a pipe that a process reads, is fine. The files
// never take descriptors 0 to 2.
using file_handle = std::intptr_t;
inline constexpr file_handle no_file = -1;
inline constexpr std::size_t head_size = 512;
using ownership_check = bool (*)(std::string_view head, bool whole);
// For appending, by any number of processes at once.
file_handle open_for_append(const std::string& path, ownership_check is_own,
                            std::string& error);
// Created, or emptied, for this process alone: while another process holds
// it this fails ("in use"), leaving the file as it is. Nor may it be a file
// already open for appending.
file_handle open_for_writing(const std::string& path, ownership_check is_own,
                             std::string& error);
// A new file beside path for this process's records alone, named path,
// a dot and the process id (or a further number when that is taken).
file_handle create_side_file(const std::string& path, std::string& side_path,
                             std::string& error);

// Appends data, whole records, at the end of the file in one piece,
// whoever else appends; an unterminated last record that a killed process
// left is removed first (or, where the file cannot be cut, ended by a line
// end). On a pipe the records go in pieces that the system writes whole.
// Appenders of a file on disk take turns: when another holds the file for
// longer than wait_ms, nothing is written and busy returned. After a failed
// write the file is cut back to where it ended before, and failed returned
// with the reason. A file-size limit or a pipe without a reader fails the
// write whatever the signals' handling; neither signal reaches the program.
enum class append_result { written, busy, failed };
append_result append_records(file_handle file, const char* data,
                             std::size_t size, int wait_ms, std::string& error);

// A monotonic clock in nanoseconds from an unspecified origin: it never
// goes back and does not follow changes of the wall clock.
std::uint64_t monotonic_nanoseconds();

// Writes text to standard error in one piece.
void write_error(std::string_view text);

}  // namespace boardsim::platform
