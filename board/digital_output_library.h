// The four functions of the board's digital-output library.
//
// The programs bind this library when they load: libcbw32.so on Linux,
// cbw32.dll (32-bit) or cbw64.dll (64-bit) on Windows. The project's own
// simulated board (boardsim/) is one implementation; the board maker's
// library is another. Only the board's run output (board_output.h) calls
// them, and porttime, which times the spare line's write and reads its
// result. Results are codes of the library; no other caller reads them.
#pragma once

#if defined(_WIN32) && !defined(_WIN64)
#define DIO_CALL __stdcall  // the 32-bit Windows convention of system libraries
#else
#define DIO_CALL
#endif

#if defined(_WIN32)
#if defined(DIO_LIBRARY_BUILD)
#define DIO_API __declspec(dllexport)
#else
#define DIO_API
#endif
#else
#define DIO_API __attribute__((visibility("default")))
#endif

extern "C" {

// Declares the revision of the interface the program was written for.
DIO_API int DIO_CALL cbDeclareRevision(float* revision);

// reporting: 0 silent, otherwise faults are reported by the library itself.
// handling: 0 the library returns to the caller after a fault.
DIO_API int DIO_CALL cbErrHandling(int reporting, int handling);

// direction 1 makes the port an output port.
DIO_API int DIO_CALL cbDConfigPort(int board, int port, int direction);

// Sets one line (bit) of a configured port to level 0 or 1.
DIO_API int DIO_CALL cbDBitOut(int board, int port, int bit, int level);

}  // extern "C"
