// A file of records (the call log, the trace, a side file), each record ending in a line end. An
// append lands whole at the end of the file, whoever else appends: appenders of a file on disk take
// turns, waited for within a bound; a pipe takes the records in pieces that the system writes
// whole. A cut last record that a killed process left is removed first (or ended, where the file
// cannot be cut), and a failed append is cut back to where it started. Files that are not the
// library's own are refused when opened.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform.h"

namespace boardsim {

struct record_file {
  platform::file_handle handle = platform::no_file;
  bool disk = false;                   // turns, repair and cut back; not a device or pipe
  bool held = false;                   // this process's alone (a trace, a side file)
  std::uint64_t our_end = UINT64_MAX;  // where this process's last append ended
  // The path whose leftover journals (journal.h) an append folds in first, when the file's end is
  // not where this process's last append left it.
  const char* journals_of = nullptr;
};

struct journal_header;

// Whether a file on disk that holds something holds the caller's records: given its first bytes (at
// most head_size; whole when that is all).
using ownership_check = bool (*)(std::string_view head, bool whole);
inline constexpr std::size_t head_size = 512;

// Opens path for appending by any number of processes at once (a log), or alone: created or emptied
// for this process alone (a trace), which fails ("in use") while another process holds it, leaving
// it as it is, and may not be a file this process appends to. Refused, with the reason: what takes
// no records, a FIFO that no process reads, the program's standard output or error, a file on disk
// that cannot be read back (its content could not be checked) or that holds something else, and a
// file another process uses for the other purpose.
bool open_record_file(const std::string& path, bool alone, ownership_check is_own,
                      record_file& file, std::string& error);
// A new file for this process's records alone, named path, a dot and the process id (or a further
// number when that is taken), then suffix; where none can be made beside path (a name such as
// /dev/fd/3, one too long for the process id, a folder that takes no new file), in the board's
// state folder with "log" in place of path.
bool create_side_file(const std::string& path, const char* suffix, std::string& side_path,
                      record_file& file, std::string& error);

// Appends data, whole records. When another process holds a file on disk for longer than wait_ms,
// nothing is written and busy returned. mark, when not null, is the journal that holds data: marked
// as being appended from the file's size before data is written.
enum class append_result { written, busy, failed };
append_result append_records(record_file& file, const char* data, std::size_t size, int wait_ms,
                             std::string& error, journal_header* mark = nullptr);

// The same on a file on disk that the caller has the turn of (or holds).
bool write_whole(record_file& file, const char* data, std::size_t size, std::string& error,
                 journal_header* mark);

}  // namespace boardsim
