// Reading a program file once, in pieces, into the reader. The file is
// opened as the calibration is (system_files.h): without waiting, and only
// when it is a regular file.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "gcode_reader.h"
#include "system_files.h"

namespace {

gcode_reading refused(const char* path, const std::string& why) {
  gcode_reading reading;
  reading.error = std::string(path) + ":0: " + why;
  return reading;
}

}  // namespace

gcode_reading read_gcode_file(const char* path) {
  const opened_input opened = open_input_file(path, "rb");  // bytes as they are
  if (opened.status == input_open::not_regular) {
    return refused(path, "not a regular file (a folder, a device or a pipe)");
  }
  if (opened.file == nullptr) {
    return refused(path, std::string("cannot be opened: ") + std::strerror(errno));
  }
  gcode_reader reader(path);
  std::vector<char> buffer(1 << 16);
  byte_digest digest;
  bool reading = true;  // the reader wants more (no error, no end code yet)
  for (;;) {
    const std::size_t got = std::fread(buffer.data(), 1, buffer.size(), opened.file);
    if (got == 0 && std::ferror(opened.file) != 0) {
      const int error = errno;
      std::fclose(opened.file);
      return refused(path, std::string("read failed: ") + std::strerror(error));
    }
    if (got == 0) {
      break;
    }
    const std::string_view piece(buffer.data(), got);
    digest = add_bytes(digest, piece);
    reading = reading && reader.feed(piece);
  }
  std::fclose(opened.file);
  gcode_reading read = reader.finish();
  read.digest = digest;
  return read;
}
