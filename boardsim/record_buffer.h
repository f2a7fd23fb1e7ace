// Records (log lines, trace changes) gathered in the process's journal (a file mapped into memory,
// which outlives a kill; in memory where none can be made, or for a pipe or device) and appended
// whole when the buffer fills and at the normal end of the process; from then on every record is
// written at once. The run never waits for another process's turn on the file: records that find it
// held are kept, and past kept_limit, or end_wait_ms at the end, go to a side file, reported once.
// A failed write is reported once and later records are dropped.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "journal.h"
#include "record_file.h"

namespace boardsim {

class record_buffer {
 public:
  // what names the file in a report, e.g. "the log (BOARDSIM_LOG)".
  constexpr explicit record_buffer(const char* what) : what_(what) {}

  // A file on disk gets a journal; a journal that cannot be made is reported (as from function) and
  // the records gathered in memory.
  void attach(const record_file& file, const std::string& path, const char* function);

  // Room for a record of at most size characters (far less than the buffer), to be ended by
  // commit().
  char* reserve(std::size_t size, const char* function) {
    if (flush_at_ - used_ < size) {
      flush(function);
    }
    return buffer_ + used_;
  }
  void commit(const char* end, const char* function) {
    used_ = static_cast<std::size_t>(end - buffer_);
    // After the record's bytes: a kill leaves the journal holding whole records. A plain store, no
    // system call.
    std::atomic_ref<std::uint64_t>(status()).store(used_, std::memory_order_release);
    if (write_at_once_) {
      flush(function);
    }
  }

  void put(const char* text, std::size_t size, const char* function) {
    char* const out = reserve(size, function);
    std::memcpy(out, text, size);
    commit(out + size, function);
  }

  // Writes what is gathered, and every later record at once.
  void write_from_now_on(const char* function);

  static constexpr std::size_t buffer_size = 64 * 1024;
  static constexpr std::size_t kept_limit = 4 * 1024 * 1024;
  static_assert(journal_records_size == buffer_size + kept_limit);
  static constexpr int end_wait_ms = 2000;

 private:
  static constexpr std::size_t status_size = sizeof(std::uint64_t);
  std::uint64_t& status() { return *reinterpret_cast<std::uint64_t*>(buffer_ - status_size); }

  void flush(const char* function) { flush(function, write_at_once_ ? end_wait_ms : 0); }
  void flush(const char* function, int wait_ms);
  bool kept(const char* function, int wait_ms);
  void divert(const char* function, const std::string& how_long);

  const char* what_;
  const char* path_ = "";            // kept for the life of the process
  const char* side_path_ = nullptr;  // the side file once records go there
  record_file file_;
  std::size_t used_ = 0;
  // Where the next append is tried: a buffer further on while the records wait for another
  // process's turn.
  std::size_t flush_at_ = buffer_size;
  // The journal's records, or memory's (room for the kept ones too where a file on disk has no
  // journal); either way the records' length (the journal's status) is the eight bytes before them.
  char* buffer_ = in_memory_ + status_size;
  std::size_t room_ = buffer_size;
  // The room in memory, where a file on disk has no journal; held here too, as buffer_ leaves it at
  // the end, so that a leak checker still finds it.
  char* kept_in_memory_ = nullptr;
  journal journal_;
  bool write_at_once_ = false;
  bool write_failed_ = false;
  alignas(std::uint64_t) char in_memory_[status_size + buffer_size] = {};
};

}  // namespace boardsim
