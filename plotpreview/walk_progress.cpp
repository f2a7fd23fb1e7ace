// A long preview's progress lines on standard error.
#include "walk_progress.h"

#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <utility>

#include "duration_estimate.h"

namespace {

double steady_seconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void to_standard_error(const std::string& line) {
  std::fputs(line.c_str(), stderr);
  std::fflush(stderr);
}

}  // namespace

walk_progress::walk_progress() : walk_progress(steady_seconds, to_standard_error) {}

walk_progress::walk_progress(clock now, writer write)
    : now_(std::move(now)), write_(std::move(write)) {}

// The buffer cannot overflow: two 64-bit counts take at most 20 characters each, which with the
// words makes 58 of the 160.
std::string walk_progress::so_far() const {
  char text[160];
  std::snprintf(text, sizeof text, "%" PRId64 " segments, %" PRId64 " pulses", segments_, pulses_);
  return text;
}

// The first call only sets the origin of the times, since `next_` then lies ahead of `at`. Later
// the next line is due counted from the line just written: one written at 2.3 s puts the next at
// 7.3 s, so a late check gives one line and no burst to catch up.
void walk_progress::check() {
  const double at = now_();
  if (!started_) {
    started_ = true;
    start_ = at;
    next_ = at + first_after_seconds;
  }
  if (at < next_) {
    return;
  }
  next_ = at + interval_seconds;
  write_("plotpreview: walking the path, " + so_far() + " after " + clock_text(at - start_) +
         "\n");
  written_ = true;
}

void walk_progress::finish() {
  if (written_) {
    write_("plotpreview: walked the path, " + so_far() + ", in " + clock_text(now_() - start_) +
           "\n");
  }
}
