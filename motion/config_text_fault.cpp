// Naming what a Windows editor did to a calibration field that does not scan.
#include "config_text_fault.h"

#include <cstddef>

const char* likely_config_text_fault(std::string_view file_start, int stopped_at) {
  // Every other byte of UTF-16 text in these files is zero: the reading
  // stops at the byte-order mark or at the first zero.
  if (file_start.starts_with("\xFF\xFE") || file_start.starts_with("\xFE\xFF") ||
      stopped_at == '\0') {
    return "the file is saved as UTF-16 (\"Unicode\"). Save it as plain text (ANSI or UTF-8).";
  }
  if (file_start.starts_with("\xEF\xBB\xBF")) {
    return "the file starts with a UTF-8 byte-order mark. Save it as plain text without one "
           "(ANSI, or UTF-8 without BOM).";
  }
  if (stopped_at == ',') {
    return "a comma. Write decimals with a full stop (5.0, not 5,0) and separate the numbers "
           "with spaces or line breaks.";
  }
  return nullptr;
}

const char* likely_config_text_fault(std::FILE* file) {
  const int stopped_at = std::getc(file);
  std::rewind(file);
  char start[4] = {};
  const std::size_t length = std::fread(start, 1, sizeof start, file);
  return likely_config_text_fault(std::string_view(start, length), stopped_at);
}
