// Records (log lines, trace changes) gathered in memory and appended whole
// to a file, so the file only ever holds complete records, even when the
// process is killed, and processes appending to one file never mix inside a
// record. The buffer is written when it fills and at the normal end of the
// process; from then on every record is written at once. A failed write is
// reported once, naming the file, and later records are dropped.
#pragma once

#include <cstddef>
#include <string>

#include "platform.h"

namespace boardsim {

class record_buffer {
 public:
  // what names the file in a report, e.g. "the log (BOARDSIM_LOG)".
  constexpr explicit record_buffer(const char* what) : what_(what) {}

  void attach(platform::file_handle file, const std::string& path);

  // Room for a record of at most size characters (far less than the
  // buffer), to be ended by commit().
  char* reserve(std::size_t size, const char* function) {
    if (buffer_size - used_ < size) {
      flush(function);
    }
    return buffer_ + used_;
  }
  void commit(const char* end, const char* function) {
    used_ = static_cast<std::size_t>(end - buffer_);
    if (write_at_once_) {
      flush(function);
    }
  }

  void put(const char* text, std::size_t size, const char* function);

  // Writes what is gathered, and every later record at once.
  void write_from_now_on(const char* function);

  static constexpr std::size_t buffer_size = 64 * 1024;

 private:
  void flush(const char* function);

  const char* what_;
  const char* path_ = "";  // kept for the life of the process
  platform::file_handle file_ = platform::no_file;
  std::size_t used_ = 0;
  bool write_at_once_ = false;
  bool write_failed_ = false;
  char buffer_[buffer_size] = {};
};

}  // namespace boardsim
