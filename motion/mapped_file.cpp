// Mapping a small file into memory, on Linux and on Windows.
#include "mapped_file.h"

#include <utility>

#if defined(_WIN32)
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

// Holds one mapping with a single owner that can be moved but not copied. open fills an object
// stage by stage and returns it at the first failure, so callers test is_open. unmap is the one
// release path, shared by the destructor and move assignment, and takes null members to mean
// nothing is held.
mapped_file::mapped_file(mapped_file&& other) noexcept { *this = std::move(other); }

mapped_file& mapped_file::operator=(mapped_file&& other) noexcept {
  if (this != &other) {
    // Gives up its own mapping before taking the other's. In a move construction the members are
    // still null, so this does nothing.
    unmap();
    data_ = std::exchange(other.data_, nullptr);
    size_ = std::exchange(other.size_, 0);
#if defined(_WIN32)
    file_ = std::exchange(other.file_, nullptr);
    mapping_ = std::exchange(other.mapping_, nullptr);
#endif
  }
  return *this;
}

mapped_file::~mapped_file() { unmap(); }

#if defined(_WIN32)

mapped_file mapped_file::open(const std::string& path, std::size_t bytes) {
  mapped_file mapped;
  // Shared for deleting too, so that a finished run can remove it.
  HANDLE file = CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    return mapped;
  }
  // Stored only after the test above, because INVALID_HANDLE_VALUE is not null and unmap would try
  // to close it.
  mapped.file_ = file;
  LARGE_INTEGER size;
  size.QuadPart = static_cast<LONGLONG>(bytes);
  if (!SetFilePointerEx(file, size, nullptr, FILE_BEGIN) || !SetEndOfFile(file)) {
    return mapped;  // unmapped: the destructor closes the file
  }
  // The two zeros for the maximum size mean the file's present length, so the length must be set
  // first.
  mapped.mapping_ = CreateFileMappingA(file, nullptr, PAGE_READWRITE, 0, 0, nullptr);
  if (mapped.mapping_ == nullptr) {
    return mapped;
  }
  mapped.data_ =
      static_cast<unsigned char*>(MapViewOfFile(mapped.mapping_, FILE_MAP_WRITE, 0, 0, bytes));
  mapped.size_ = mapped.data_ != nullptr ? bytes : 0;
  return mapped;
}

void mapped_file::unmap() noexcept {
  // Each member is tested by itself, since open may have stopped after any stage.
  if (data_ != nullptr) {
    UnmapViewOfFile(data_);
  }
  if (mapping_ != nullptr) {
    CloseHandle(mapping_);
  }
  if (file_ != nullptr) {
    CloseHandle(file_);
  }
  data_ = nullptr;
  size_ = 0;
  mapping_ = nullptr;
  file_ = nullptr;
}

#else

mapped_file mapped_file::open(const std::string& path, std::size_t bytes) {
  mapped_file mapped;
  // O_NOFOLLOW makes the open fail when the last part of the path is a symbolic link.
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0666);
  if (fd == -1) {
    return mapped;
  }
  struct stat status {};
  // The length is set before mapping, since touching a mapped page wholly past the file's end
  // raises SIGBUS. A longer file loses its tail here.
  if (fstat(fd, &status) == 0 && S_ISREG(status.st_mode) &&
      ftruncate(fd, static_cast<off_t>(bytes)) == 0) {
    void* data = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    // mmap reports failure with MAP_FAILED, not null. A length of 0 fails this way too, leaving an
    // empty object and an empty file.
    if (data != MAP_FAILED) {
      mapped.data_ = static_cast<unsigned char*>(data);
      mapped.size_ = bytes;
    }
  }
  close(fd);  // the mapping keeps the file
  return mapped;
}

void mapped_file::unmap() noexcept {
  if (data_ != nullptr) {
    munmap(data_, size_);
  }
  data_ = nullptr;
  size_ = 0;
}

#endif
