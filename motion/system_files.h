// The process's own files at its edges: the three standard streams and
// the files it opens by name. The platform code of both.
#pragma once

#include <cstdio>

// Makes sure descriptors 0, 1 and 2 are open, opening the null device on
// each that is closed, so that no file the program opens later takes the
// place of standard input, output or error. Called first thing in main:
// with standard input closed, the answers then meet the end of input.
void keep_standard_streams_open();

// How opening an input file went.
enum class input_open { opened, failed, not_regular };

// Opens a file for reading when it is a regular file (a link to one
// included), without waiting: a FIFO, a device or a folder is not opened
// (not_regular). mode is "r" (text) or "rb". On failure errno tells why.
struct opened_input {
  std::FILE* file = nullptr;
  input_open status = input_open::failed;
};
opened_input open_input_file(const char* name, const char* mode = "r");

// The same, null whatever the reason.
inline std::FILE* open_regular_file(const char* name) { return open_input_file(name).file; }

// How opening an output file went.
enum class output_open { opened, failed, no_reader };

// Creates or empties a file for writing in binary, without waiting on a
// FIFO that no process reads (no_reader then). On failure errno tells why.
struct opened_output {
  std::FILE* file = nullptr;
  output_open status = output_open::failed;
};
opened_output open_output_file(const char* name);
