/*
 * Asks the filesystem whether both paths lead to one file, an error counting as no.
 */
#include "same_file.h"

#include <filesystem>
#include <system_error>

namespace pathreplay {

bool names_same_file(const std::string& a, const std::string& b) {
  std::error_code error;
  const bool same = std::filesystem::equivalent(a, b, error);
  return !error && same;
}

}  // namespace pathreplay
