// A read-only FILE over a string.
#include "memory_stream.h"

file_handle memory_stream(const std::string& text) {
  // A temporary file rather than fmemopen: it behaves like the real
  // files and consoles the code reads, NUL bytes included.
  std::FILE* file = std::tmpfile();
  if (file != nullptr) {
    std::fwrite(text.data(), 1, text.size(), file);
    std::rewind(file);
  }
  return file_handle(file);
}
