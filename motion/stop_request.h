// The operator's request to stop a run, as an interrupt handler makes it.
//
// A handler may only set a flag: every board call stays on the run's one
// thread, which reads the flag between pulses and brings the walk to an
// orderly stop. The flag is a lock-free atomic, so that setting it is safe
// in a signal handler and in Windows' console handler thread alike, and it
// is read inline: the walk reads it before every iteration of its pulses.
#pragma once

#include <atomic>

namespace stop_request_detail {
inline std::atomic<bool> flag{false};
static_assert(std::atomic<bool>::is_always_lock_free);
}  // namespace stop_request_detail

// Sets the flag; safe in a signal handler.
inline void request_stop() noexcept {
  stop_request_detail::flag.store(true, std::memory_order_relaxed);
}

// Whether a stop has been asked for since the start (or the last clear).
inline bool stop_requested() noexcept {
  return stop_request_detail::flag.load(std::memory_order_relaxed);
}

// Takes the request back (a test, or a run that has handled it).
inline void clear_stop_request() noexcept {
  stop_request_detail::flag.store(false, std::memory_order_relaxed);
}
