// A small file mapped into memory, shared with the file: a store into it
// is a store into the system's cache of the file, with no system call, and
// the system keeps it when the process dies (a kill, a crash), though not
// across a power cut. The platform code of it (Linux mmap, Windows
// CreateFileMapping).
#pragma once

#include <cstddef>
#include <string>

class mapped_file {
 public:
  mapped_file() = default;
  mapped_file(mapped_file&& other) noexcept;
  mapped_file& operator=(mapped_file&& other) noexcept;
  mapped_file(const mapped_file&) = delete;
  mapped_file& operator=(const mapped_file&) = delete;
  ~mapped_file();

  // Opens or creates the file, makes it bytes long (new bytes are 0) and
  // maps it for reading and writing; an empty mapping when that fails.
  static mapped_file open(const std::string& path, std::size_t bytes);

  bool is_open() const { return data_ != nullptr; }
  unsigned char* data() const { return data_; }
  std::size_t size() const { return size_; }

 private:
  void unmap() noexcept;

  unsigned char* data_ = nullptr;
  std::size_t size_ = 0;
#if defined(_WIN32)
  void* file_ = nullptr;
  void* mapping_ = nullptr;
#endif
};
