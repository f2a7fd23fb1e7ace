// The records gathered in the journal (or in memory) and appended to their file.
#include "record_buffer.h"

#include <cstring>
#include <string>
#include <utility>

#include "call_observer.h"

namespace boardsim {

void record_buffer::put(const char* text, std::size_t size, const char* function) {
  char* out = reserve(size, function);
  std::memcpy(out, text, size);
  commit(out + size, function);
}

void record_buffer::attach(const record_file& file, const std::string& path, const char* function) {
  file_ = file;
  path_ = lasting_copy(path);
  if (!file_.disk) {
    return;  // a pipe or a device: nothing to fold a journal into
  }
  file_.journals_of = path_;
  if (file_.held) {
    // Each process writes the file anew: a dead one's records belong to
    // the dump this one replaces.
    settle_leftover_journals(file_, false);
    file_.journals_of = nullptr;
  }
  std::string error;
  if (create_journal(path, file_, journal_, error)) {
    buffer_ = journal_.records;
  } else {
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
}

void record_buffer::flush(const char* function, int wait_ms) {
  const std::size_t size = used_;
  const bool kept = kept_ != nullptr && !kept_->empty();
  if (write_failed_ || (size == 0 && !kept)) {
    // nothing to write
  } else if (kept) {
    kept_->append(buffer_, size);
    write_kept(kept_->data(), kept_->size(), function, wait_ms);
  } else if (write_kept(buffer_, size, function, wait_ms)) {
    flush_at_ = size + buffer_size;  // kept in the journal, tried again further on
    return;
  }
  // Appended, kept in memory for a held file, or dropped after a failure:
  // the journal holds none of them any more.
  used_ = 0;
  flush_at_ = buffer_size;
  std::atomic_ref<std::uint64_t>(status()).store(0, std::memory_order_release);
}

// Writes data (the buffer, or the kept records with the buffer after them),
// or keeps it while another process holds the file: in the journal, where
// the buffer is (true), or in memory.
bool record_buffer::write_kept(const char* data, std::size_t size, const char* function,
                               int wait_ms) {
  std::string error;
  // The journal is marked while its own records are appended to the file
  // it was made for.
  journal_header* const mark = data == buffer_ && side_path_ == nullptr ? journal_.header : nullptr;
  switch (append_records(file_, data, size, wait_ms, error, mark)) {
    case append_result::written:
      if (kept_ != nullptr) {
        kept_->clear();
      }
      return false;
    case append_result::busy:
      if (mark != nullptr && wait_ms == 0 && size + buffer_size <= journal_records_size) {
        return true;
      }
      if (kept_ == nullptr) {
        // Never freed, like the path: records may come until the very end.
        kept_ = new std::string;
      }
      if (data != kept_->data()) {
        kept_->assign(data, size);
      }
      if (wait_ms > 0) {
        divert(function, "for more than " + std::to_string(end_wait_ms / 1000) +
                             " s at the end of the process");
      } else if (kept_->size() >= kept_limit) {
        divert(function, "while " + std::to_string(kept_limit >> 20U) +
                             " MiB of this process's records waited");
      }
      return false;
    case append_result::failed:
      break;
  }
  if (kept_ != nullptr) {
    kept_->clear();
  }
  write_failed_ = true;
  report_condition(function, std::string("cannot write ") + what_ + " " +
                                 (side_path_ != nullptr ? side_path_ : path_) + ": " + error +
                                 "; later records are dropped");
  return false;
}

// The file has stayed locked by another process: this process's records,
// the kept ones first, go to a side file of its own.
void record_buffer::divert(const char* function, const std::string& how_long) {
  std::string side_path;
  std::string error;
  record_file side;
  const std::string locked = std::string("cannot append to ") + what_ + " " + path_ +
                             ": another process has held it " + how_long;
  if (!create_side_file(path_, "", side_path, side, error)) {
    kept_->clear();
    write_failed_ = true;
    report_condition(function, locked + ", and " + error + "; this process's records are dropped");
    return;
  }
  side_path_ = lasting_copy(side_path);
  file_ = side;
  report_condition(function, locked + "; this process's records go to " + side_path);
  const std::string kept = std::move(*kept_);
  kept_->clear();
  write_kept(kept.data(), kept.size(), function, 0);
}

}  // namespace boardsim
