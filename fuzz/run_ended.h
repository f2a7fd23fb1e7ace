// In the fuzz programs a run that ends early does not end the process:
// their end_run (run_ended.cpp) throws run_ended instead, and the fuzz entry
// point catches it. The linker takes that definition, an object file of the
// program, and never pulls run_exit.o from the motion library.
#pragma once

#include <string>

struct run_ended {
  std::string message;
};

// Ends the process with status 1 unless end_run throws run_ended, so a fuzz
// program linked with the library's end_run (which calls exit(0) and would
// hide every early end) stops before fuzzing. Call once at start-up.
void require_throwing_end_run();
