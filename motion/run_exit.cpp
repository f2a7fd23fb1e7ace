#include "run_exit.h"

#include <cstdio>
#include <cstdlib>

void end_run(const char* message) {
  std::fputs(message, stdout);
  std::fflush(stdout);
  std::exit(0);
}
