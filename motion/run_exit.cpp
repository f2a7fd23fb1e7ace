// Ending a run early: its message, then the process's end with the chosen status.
#include "run_exit.h"

#include <cstdio>
#include <cstdlib>
#include <utility>

#include "stop_request.h"

namespace {

int early_end_status = 0;

struct interrupted_end {
  int status = 0;
  std::string message;  // empty: none set
};
interrupted_end at_interrupt;

}  // namespace

void set_early_end_status(int status) { early_end_status = status; }

void set_interrupted_end(int status, std::string message) {
  at_interrupt = {status, std::move(message)};
}

void end_run(const char* message) {
  const bool interrupted = stop_requested() && !at_interrupt.message.empty();
  std::fputs(interrupted ? at_interrupt.message.c_str() : message, stdout);
  std::fflush(stdout);
  std::exit(interrupted ? at_interrupt.status : early_end_status);
}
