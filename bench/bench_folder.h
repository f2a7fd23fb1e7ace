// A private folder under the system's temporary folder for one benchmark
// program's files (board state, calibration, answers). It lives as long as
// the program: it is removed, with everything in it, once the program has
// ended, after the simulated board's own checks at the end of the process
// (which look at its state file there), however the program ends.
#pragma once

#include <string>

class bench_folder {
 public:
  bench_folder();  // throws std::runtime_error when none can be made
  bench_folder(const bench_folder&) = delete;
  bench_folder& operator=(const bench_folder&) = delete;

  const std::string& path() const { return path_; }
  // path() + "/" + name
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// Writes text to the file at path, replacing it; throws
// std::runtime_error when it cannot.
void write_file(const std::string& path, const std::string& text);

// Points the simulated board at folder and switches its call log and trace
// off: BOARDSIM_DIR=folder, BOARDSIM_LOG, BOARDSIM_VCD and BOARDSIM_FAULT
// unset. The library reads them on its first call, so this must come
// before port_open().
void use_simulated_board_in(const std::string& folder);
