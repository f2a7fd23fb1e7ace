#include "record_buffer.h"

#include <string>

#include "call_observer.h"

namespace boardsim {

void record_buffer::attach(const record_file& file, const std::string& path, const char* function) {
  file_ = file;
  path_ = lasting_copy(path);
  if (!file_.disk) {
    return;  // a pipe or a device: nothing to fold a journal into
  }
  file_.journals_of = path_;
  if (file_.held) {
    // Each process writes the file anew: a dead one's records belong to the dump this one replaces.
    settle_leftover_journals(file_, false);
    file_.journals_of = nullptr;
  }
  std::string error;
  room_ = journal_records_size;
  if (create_journal(path, file_, journal_, error)) {
    buffer_ = journal_.records;
  } else {
    // Never freed, like the path: records may come until the very end.
    kept_in_memory_ = new char[status_size + journal_records_size];
    buffer_ = kept_in_memory_ + status_size;
    report_condition(function, std::string("cannot make the journal of ") + what_ + " " + path +
                                   ": " + error +
                                   "; records are gathered in memory, and a kill loses them");
  }
}

void record_buffer::write_from_now_on(const char* function) {
  write_at_once_ = true;
  flush(function, end_wait_ms);
  remove_journal(journal_);
  buffer_ = in_memory_ + status_size;
  room_ = buffer_size;
}

void record_buffer::flush(const char* function, int wait_ms) {
  if (!write_failed_ && used_ > 0 && kept(function, wait_ms)) {
    flush_at_ = used_ + buffer_size;  // tried again further on
    return;
  }
  // Appended, or dropped after a failure: the journal holds none of them any more.
  used_ = 0;
  flush_at_ = buffer_size;
  std::atomic_ref<std::uint64_t>(status()).store(0, std::memory_order_release);
}

// Appends the buffer to the file; true when it is kept instead, while another process holds the
// file and there is room.
bool record_buffer::kept(const char* function, int wait_ms) {
  std::string error;
  // The journal is marked while its own records are appended to the file it was made for.
  journal_header* const mark = side_path_ == nullptr ? journal_.header : nullptr;
  switch (append_records(file_, buffer_, used_, wait_ms, error, mark)) {
    case append_result::written:
      return false;
    case append_result::busy:
      if (wait_ms == 0 && used_ + buffer_size <= room_) {
        return true;
      }
      divert(function, wait_ms > 0 ? "for more than " + std::to_string(end_wait_ms / 1000) +
                                         " s at the end of the process"
                                   : "while " + std::to_string(kept_limit >> 20U) +
                                         " MiB of this process's records waited");
      return !write_failed_ && kept(function, 0);
    case append_result::failed:
      break;
  }
  write_failed_ = true;
  report_condition(function, std::string("cannot write ") + what_ + " " +
                                 (side_path_ != nullptr ? side_path_ : path_) + ": " + error +
                                 "; later records are dropped");
  return false;
}

// The file has stayed locked by another process: this process's records, the kept ones first, go to
// a side file of its own.
void record_buffer::divert(const char* function, const std::string& how_long) {
  std::string side_path;
  std::string error;
  record_file side;
  const std::string locked = std::string("cannot append to ") + what_ + " " + path_ +
                             ": another process has held it " + how_long;
  if (!create_side_file(path_, "", side_path, side, error)) {
    write_failed_ = true;
    report_condition(function, locked + ", and " + error + "; this process's records are dropped");
    return;
  }
  side_path_ = lasting_copy(side_path);
  file_ = side;
  report_condition(function, locked + "; this process's records go to " + side_path);
}

}  // namespace boardsim
