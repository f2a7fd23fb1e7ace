/*
 * Compares the files that names lead to, not their spelling, so a link and its target count as
 * one.
 */
#include "same_file.h"

#include <filesystem>
#include <system_error>

bool names_same_file(const std::string& one, const std::string& other) {
  std::error_code error;
  const bool same = std::filesystem::equivalent(one, other, error);
  return !error && same;
}

std::string standard_input_name() {
#if defined(_WIN32)
  return {};
#else
  return "/dev/stdin";
#endif
}
