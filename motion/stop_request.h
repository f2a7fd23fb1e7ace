// The operator's request to stop a run, as an interrupt handler makes it.
//
// A handler may only set a flag: every board call stays on the run's one
// thread, which reads the flag between pulses and brings the walk to an
// orderly stop. The flag is a lock-free atomic, so that setting it is safe
// in a signal handler and in Windows' console handler thread alike.
#pragma once

// Sets the flag; safe in a signal handler.
void request_stop() noexcept;

// Whether a stop has been asked for since the start (or the last clear).
bool stop_requested() noexcept;

// Takes the request back (a test, or a run that has handled it).
void clear_stop_request() noexcept;
