#include "record_file.h"

#include <array>
#include <atomic>

#include "call_observer.h"
#include "journal.h"
#include "whole_file.h"

namespace boardsim {
namespace {

using platform::file_handle;

// No record of the library is longer: an unterminated tail longer than this is not a cut record of
// its own, and is kept.
constexpr std::uint64_t longest_record = 128;

// The files this process appends to, which its trace may not be.
std::array<file_handle, 4> appended = {};
std::size_t appended_count = 0;

// The refusals of record_file.h; a trace is emptied once this process holds it alone, so that
// another process's dump is never cut into. The program's output would land between the records,
// or over them.
bool check(file_handle file, bool readable, bool trace, ownership_check is_own,
           std::string& error) {
  const platform::file_status status = platform::status_of(file);
  for (std::size_t i = 0; trace && i < appended_count; ++i) {
    if (status.same_file(platform::status_of(appended[i]))) {
      error = "it is the log file too";
      return false;
    }
  }
  if (status.kind == platform::file_kind::device) {
    return true;
  }
  for (const int stream : {1, 2}) {
    if (status.same_file(platform::status_of(platform::standard_stream(stream)))) {
      error = stream == 1 ? "it is the program's standard output"
                          : "it is the program's standard error";
      return false;
    }
  }
  const bool disk = status.kind == platform::file_kind::disk;
  if (disk && !readable) {
    error = "it cannot be read back (write access only), so its end cannot be checked";
    return false;
  }
  if (!platform::mark_use(file, trace, error)) {
    return false;
  }
  std::uint64_t size = 0;
  if (!disk || (platform::size_of(file, size) && size == 0)) {
    return true;
  }
  char head[head_size];
  std::size_t got = 0;
  if (!platform::read_at(file, 0, head, sizeof head, got)) {
    error = "cannot read it: " + platform::last_error();
    return false;
  }
  if (!is_own(std::string_view(head, got), got >= size)) {
    error = std::string("it holds something other than ") + (trace ? "a trace" : "a call log") +
            " of this library, and is left as it is";
    return false;
  }
  if (trace && !platform::cut(file, 0)) {
    error = platform::last_error();
    return false;
  }
  return true;
}

bool keep(file_handle handle, bool held, record_file& file) {
  file = {handle, platform::status_of(handle).kind == platform::file_kind::disk, held};
  return true;
}

// The appenders' turn, waited for at most wait_ms. The clock is read only when another process
// holds it: at the end of the process a preloaded clock library (libfaketime) may already be
// finalised, and the common case never needs it.
platform::turn take_turn(file_handle file, int wait_ms) {
  platform::turn turn = platform::try_turn(file);
  if (turn != platform::turn::busy) {
    return turn;
  }
  const std::uint64_t give_up =
      platform::monotonic_nanoseconds() + static_cast<std::uint64_t>(wait_ms) * 1000000U;
  for (;;) {
    platform::pause_milliseconds(2);
    turn = platform::try_turn(file);
    if (turn != platform::turn::busy || platform::monotonic_nanoseconds() >= give_up) {
      return turn;
    }
  }
}

// Records on a pipe or device in pieces that each end at a record's end and that the system writes
// whole: several writers' records never mix.
bool write_in_pieces(file_handle file, const char* data, std::size_t size) {
  const std::size_t most = platform::pipe_piece();
  while (size > 0) {
    std::size_t piece = size;
    if (piece > most) {
      const std::size_t line_end = std::string_view(data, most).rfind('\n');
      piece = line_end == std::string_view::npos ? most : line_end + 1;  // no record is that long
    }
    if (!platform::write_all(file, data, piece)) {
      return false;
    }
    data += piece;
    size -= piece;
  }
  return true;
}

// Where an append starts: after the last whole record. A cut record at the end is removed or, if
// the file cannot be cut (append-only), ended (line_end_first) like a foreign tail: none glued on.
bool record_boundary(file_handle file, std::uint64_t size, std::uint64_t& boundary,
                     bool& line_end_first) {
  line_end_first = false;
  boundary = size;
  if (size == 0) {
    return true;
  }
  char tail[longest_record];
  const std::uint64_t start = size > longest_record ? size - longest_record : 0;
  std::size_t got = 0;
  if (!platform::read_at(file, start, tail, size - start, got) || got != size - start) {
    return false;
  }
  if (tail[got - 1] == '\n') {
    return true;
  }
  const std::size_t keep = std::string_view(tail, got).rfind('\n') + 1;  // npos + 1 is 0
  if (keep == 0 && start > 0) {
    line_end_first = true;  // a foreign tail
  } else if (platform::cut(file, start + keep)) {
    boundary = start + keep;
  } else {
    line_end_first = true;  // cannot be cut: the cut record stays, ended
  }
  return true;
}

bool create_side_file_at(const std::string& path, const char* suffix, std::string& side_path,
                         record_file& file, std::string& error) {
  const std::string stem = path + "." + std::to_string(platform::process_id());
  for (int number = 0; number < 100; ++number) {
    side_path = (number == 0 ? stem : stem + "-" + std::to_string(number)) + suffix;
    bool exists = false;
    const file_handle handle = platform::create_new(side_path, false, exists);
    if (handle != platform::no_file) {
      return keep(handle, true, file);
    }
    if (!exists) {
      error = "cannot create " + side_path + ": " + platform::last_error();
      return false;
    }
  }
  error = "cannot create " + stem + suffix + ": every name of that stem is taken";
  return false;
}

}  // namespace

bool open_record_file(const std::string& path, bool alone, ownership_check is_own,
                      record_file& file, std::string& error) {
  if (!alone && appended_count == appended.size()) {
    error = "too many files";
    return false;
  }
  bool readable = false;
  const file_handle handle = platform::open_records(path, alone, readable, error);
  if (handle == platform::no_file) {
    return false;
  }
  if (!check(handle, readable, alone, is_own, error)) {
    platform::close_file(handle);
    return false;
  }
  if (!alone) {
    appended[appended_count++] = handle;
  }
  return keep(handle, alone, file);
}

bool create_side_file(const std::string& path, const char* suffix, std::string& side_path,
                      record_file& file, std::string& error) {
  if (create_side_file_at(path, suffix, side_path, file, error)) {
    return true;
  }
  const std::string folder = folder_for_side_files();
  std::string folder_error;
  if (!folder.empty() &&
      create_side_file_at(file_path(folder, "log"), suffix, side_path, file, folder_error)) {
    return true;
  }
  if (!folder.empty()) {
    error += ", nor " + folder_error;
  }
  return false;
}

append_result append_records(record_file& file, const char* data, std::size_t size, int wait_ms,
                             std::string& error, journal_header* mark) {
  const platform::quiet_writes quiet;
  if (!file.disk) {  // a device or a pipe: nothing to take turns on or cut back
    if (!write_in_pieces(file.handle, data, size)) {
      error = platform::last_error();
      return append_result::failed;
    }
    return append_result::written;
  }
  if (!file.held) {
    const platform::turn turn = take_turn(file.handle, wait_ms);
    if (turn == platform::turn::busy) {
      return append_result::busy;
    }
    if (turn == platform::turn::failed) {
      error = "cannot lock it: " + platform::last_error();
      return append_result::failed;
    }
  }
  // Another process appended since this one did (or this is its first append): a dead one may have
  // left its journal.
  std::uint64_t end = 0;
  if (file.journals_of != nullptr && platform::size_of(file.handle, end) && end != file.our_end) {
    settle_leftover_journals(file, true);
  }
  const bool written = write_whole(file, data, size, error, mark);
  if (!file.held) {
    platform::end_turn(file.handle);
  }
  return written ? append_result::written : append_result::failed;
}

bool write_whole(record_file& file, const char* data, std::size_t size, std::string& error,
                 journal_header* mark) {
  std::uint64_t end = 0;
  std::uint64_t start = 0;
  bool line_end_first = false;
  if (!platform::size_of(file.handle, end)) {
    error = platform::last_error();
    return false;
  }
  // Where this process's own last append ended, the file ends whole.
  if (start = end;
      end != file.our_end && !record_boundary(file.handle, end, start, line_end_first)) {
    error = "cannot read back its end: " + platform::last_error();
    return false;
  }
  if (mark != nullptr) {
    mark->appending_from = start;
    std::atomic_ref<std::uint64_t>(mark->status)
        .store(size | journal_appending, std::memory_order_release);
  }
  if ((!line_end_first || platform::write_all(file.handle, "\n", 1)) &&
      platform::write_all(file.handle, data, size)) {
    file.our_end = start + size + (line_end_first ? 1 : 0);
    return true;
  }
  error = platform::last_error();
  if (!platform::cut(file.handle, start)) {
    error += " (and it cannot be cut back: its last record may stand cut)";
  }
  return false;
}

}  // namespace boardsim
