// Ending a run early: its message, then the process's end with the chosen status.
#include "run_exit.h"

#include <cstdio>
#include <cstdlib>

namespace {

int early_end_status = 0;

}  // namespace

void set_early_end_status(int status) { early_end_status = status; }

void end_run(const char* message) {
  std::fputs(message, stdout);
  std::fflush(stdout);
  std::exit(early_end_status);
}
