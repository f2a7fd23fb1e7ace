#include "record_buffer.h"

#include <cstring>
#include <string>

#include "call_observer.h"

namespace boardsim {

void record_buffer::put(const char* text, std::size_t size, const char* function) {
  char* out = reserve(size, function);
  std::memcpy(out, text, size);
  commit(out + size, function);
}

void record_buffer::attach(platform::file_handle file, const std::string& path) {
  file_ = file;
  // Never freed: a report may name the file until the very end of the
  // process, after static objects are gone.
  char* const copy = new char[path.size() + 1];
  std::memcpy(copy, path.c_str(), path.size() + 1);
  path_ = copy;
}

void record_buffer::write_from_now_on(const char* function) {
  flush(function);
  write_at_once_ = true;
}

void record_buffer::flush(const char* function) {
  if (used_ == 0) {
    return;
  }
  const std::size_t size = used_;
  used_ = 0;
  if (write_failed_) {
    return;
  }
  std::string error;
  if (!platform::append_records(file_, buffer_, size, error)) {
    write_failed_ = true;
    report_condition(function, std::string("cannot write ") + what_ + " " +
                                   path_ + ": " + error +
                                   "; later records are dropped");
  }
}

}  // namespace boardsim
