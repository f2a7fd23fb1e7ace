// The preview drives no board. The motion library's port layer still names
// the board library's four functions (the plotters' output is linked in
// beside the preview's), so they are defined here, where nothing reaches
// them: were any called, the program would stop rather than pretend.
#include <cstdio>
#include <cstdlib>

#include "digital_output_library.h"

namespace {

[[noreturn]] void no_board(const char* function) {
  std::fprintf(stderr, "plotpreview: %s called, but the preview drives no board\n", function);
  std::abort();
}

}  // namespace

extern "C" {

int DIO_CALL cbDeclareRevision(float*) { no_board("cbDeclareRevision"); }
int DIO_CALL cbErrHandling(int, int) { no_board("cbErrHandling"); }
int DIO_CALL cbDConfigPort(int, int, int) { no_board("cbDConfigPort"); }
int DIO_CALL cbDBitOut(int, int, int, int) { no_board("cbDBitOut"); }

}  // extern "C"
