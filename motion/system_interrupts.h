// The operator's interrupt, caught: the platform code of gcodeplot's stop.
//
// On Linux SIGINT (Ctrl-C), SIGTERM and SIGHUP, on Windows the console's
// Ctrl-C, Ctrl-Break and close events (and the log-off and shut-down
// ones) only set the stop request (stop_request.h); every board call stays
// on the program's one thread, which reads the flag. A second interrupt
// ends the process at once: on Linux by the signal's own default action
// (the shell reports 128 + its number), on Windows with the status Ctrl-C
// ends a program with (0xC000013A). A blocking read of the console returns
// at the interrupt (no restart), so that a run waiting for an answer
// sees it.
//
// Closing the console on Windows leaves the program a few seconds: its
// handler holds the process until stop_handled() says that the stop is
// complete (the resume record written), at most close_wait_ms.
#pragma once

// Installs the handling; once, before the port is touched. The plotters
// never call it: Ctrl-C ends them where they are.
void catch_interrupts();

// The stop the interrupt asked for is complete: a console that is being
// closed may take the process now.
void stop_handled() noexcept;

inline constexpr int close_wait_ms = 4500;
