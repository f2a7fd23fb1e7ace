// Another implementation of the board library's four functions, built as
// its own libcbw32.so: it only prints each call. The install test puts it in
// the simulated board's place to show the programs bind whichever library
// the loader finds.
#include <cstdio>

#include "digital_output_library.h"

extern "C" {

int DIO_CALL cbDeclareRevision(float* revision) {
  std::printf("other board: cbDeclareRevision %g\n", static_cast<double>(*revision));
  return 0;
}

int DIO_CALL cbErrHandling(int reporting, int handling) {
  std::printf("other board: cbErrHandling %d %d\n", reporting, handling);
  return 0;
}

int DIO_CALL cbDConfigPort(int board, int port, int direction) {
  std::printf("other board: cbDConfigPort %d %d %d\n", board, port, direction);
  return 0;
}

int DIO_CALL cbDBitOut(int board, int port, int bit, int level) {
  std::printf("other board: cbDBitOut %d %d %d %d\n", board, port, bit, level);
  return 0;
}

}  // extern "C"
