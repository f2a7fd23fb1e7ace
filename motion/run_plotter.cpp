// The operator's confirmation before the walk.
#include "run_plotter.h"

#include <cstdio>

#include "console_input.h"

bool confirm_start() {
  std::fputs("\nStart milling or plotting (Y/n return)? ", stdout);
  std::fflush(stdout);
  return scan_confirmation(stdin);
}
