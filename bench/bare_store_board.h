// The smallest board library there is: writing a line is one byte store
// into a page mapped from a file, with no check of any kind. The engine
// benchmark runs its minimal loop on it, to show what stepping costs when
// a line write costs nothing but the call and the store.
#pragma once

#define BARE_BOARD_API __attribute__((visibility("default")))

extern "C" {

// Maps the 8-byte file "bare-port" in folder (created all low, '0' x 8).
// 0 on success, -1 on failure (nothing mapped; writes must not follow).
BARE_BOARD_API int bare_board_open(const char* folder);

// Stores '0' + level at position bit of the mapped file. board and port
// are taken like cbDBitOut takes them and ignored.
BARE_BOARD_API int bare_bit_out(int board, int port, int bit, int level);

}  // extern "C"
