// What the simulated board needs from the operating system, kept behind
// this small interface so that the rest of the library is plain C++ and
// only platform_posix.cpp (and later a Windows counterpart) knows the
// system calls. Paths are passed as the folder and the file name apart so
// that each platform joins them its own way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace boardsim::platform {

// The value of an environment variable; empty when unset.
std::string environment(const char* name);

// The per-user default state folder ("boardsim" in the user's state
// folder). False, with the reason in error, when none can be determined.
bool default_state_folder(std::string& folder, std::string& error);

// Makes sure folder exists as a folder, creating it and any missing parents
// readable and writable by the user only. False with the reason otherwise.
bool make_private_folder(const std::string& folder, std::string& error);

// A file of a known size mapped shared and writable: stores into bytes reach
// the file without a system call and outlive the process.
enum class map_status { mapped, missing, wrong_size, failed };
struct mapped_file {
  map_status status = map_status::failed;
  char* bytes = nullptr;         // set when mapped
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

// A file opened for appending; what each append_all hands over (whole
// lines) lands at the end of the file as whole lines, even when other
// processes append to the same file, and even when the process is killed.
using file_handle = std::intptr_t;
inline constexpr file_handle no_file = -1;
file_handle open_for_append(const std::string& path, std::string& error);
bool append_all(file_handle file, const char* data, std::size_t size,
                std::string& error);

// A file created, or emptied when it exists, for writing from its start;
// append_all then adds to it in order.
file_handle open_for_writing(const std::string& path, std::string& error);

// The normal end of the process: whatever was appended is in the file when
// this returns; later appends still reach it.
void finish_writing(file_handle file);

// A monotonic clock in nanoseconds from an unspecified origin: it never
// goes back and does not follow changes of the wall clock.
std::uint64_t monotonic_nanoseconds();

// Writes text to standard error in one piece.
void write_error(std::string_view text);

}  // namespace boardsim::platform
