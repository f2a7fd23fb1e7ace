// The fuzz programs' end_run: it throws run_ended instead of ending the process.
#include "run_ended.h"

#include <cstdio>
#include <cstdlib>

#include "run_exit.h"

void end_run(const char* message) { throw run_ended{message != nullptr ? message : ""}; }

// The exit status of an early end, and the end at an interrupt (no fuzz
// program catches one), do not matter where end_run throws; defined here
// so that nothing pulls the motion library's run_exit.o.
void set_early_end_status(int) {}
void set_interrupted_end(int, std::string) {}

namespace {

bool checking_end_run = false;

void report_exit_from_end_run() {
  if (checking_end_run) {
    std::fputs("\nend_run ended the process: the fuzz program was linked with the motion "
               "library's end_run instead of the throwing one.\n",
               stderr);
    std::_Exit(1);
  }
}

}  // namespace

void require_throwing_end_run() {
  checking_end_run = true;
  std::atexit(report_exit_from_end_run);
  try {
    end_run("");
  } catch (const run_ended&) {
    checking_end_run = false;
    return;
  }
}
