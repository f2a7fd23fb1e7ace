// What the Wine tests share: the Wine loader, the settings of the Windows
// stage, and paths and files as the Windows programs see them.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

namespace wine_support {

namespace fs = std::filesystem;

inline std::string required_variable(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr || *value == '\0') {
    throw std::runtime_error(std::string(name) +
                             " is not set: run the Windows tests with tools/run-windows-tests");
  }
  return value;
}

inline std::string wine_loader() {
  const char* wine = std::getenv("STEPTABLE_WINE");
  return wine != nullptr && *wine != '\0' ? wine : "/usr/lib/wine/wine64";
}

// The path as Windows programs under Wine see it, through drive Z:.
inline std::string windows_path(const fs::path& path) {
  std::string text = "Z:" + fs::absolute(path).string();
  for (char& c : text) {
    if (c == '/') {
      c = '\\';
    }
  }
  return text;
}

inline std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

inline std::string replace_all(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos;
       at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

}  // namespace wine_support
