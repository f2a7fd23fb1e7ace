// A read-only FILE over a string, for code that scans streams.
#pragma once

#include <cstdio>
#include <memory>
#include <string>

struct file_closer {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using file_handle = std::unique_ptr<std::FILE, file_closer>;

// The text is copied into the returned stream's own buffer.
file_handle memory_stream(const std::string& text);
