#include "bench_folder.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <system_error>
#include <vector>

bench_folder::bench_folder() {
  const std::string base = std::filesystem::temp_directory_path().string();
  std::string pattern = base + "/steptable-bench-XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  if (::mkdtemp(name.data()) == nullptr) {
    throw std::runtime_error("cannot create a folder like " + pattern);
  }
  path_ = name.data();
}

bench_folder::~bench_folder() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

void write_file(const std::string& path, const std::string& text) {
  std::ofstream out(path);
  out << text;
  if (!out) {
    throw std::runtime_error("cannot write " + path);
  }
}

void use_simulated_board_in(const std::string& folder) {
  ::setenv("BOARDSIM_DIR", folder.c_str(), 1);
  ::unsetenv("BOARDSIM_LOG");
  ::unsetenv("BOARDSIM_FAULT");
  ::unsetenv("BOARDSIM_CALL_US");
}
