// The fixture of the simulated board's tests: a fresh folder per test with
// the state folder and the log in it, and board_driver run as a child.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <string>
#include <vector>

#include "board_codes.h"
#include "process_runner.h"

namespace fs = std::filesystem;

class board_test : public ::testing::Test {
 protected:
  board_test();
  ~board_test() override;

  // Runs board_driver with commands (words separated by blanks). The child
  // gets BOARDSIM_DIR = state_folder(), no log, no fault, HOME in the test
  // folder and XDG_STATE_HOME empty; extra replaces any of these.
  process_runner::result drive(const std::string& commands,
                               const process_runner::environment& extra = {},
                               const std::string& working_folder = {}) const;
  process_runner::child start_driver(
      const std::string& commands,
      const process_runner::environment& extra = {}) const;

  const fs::path& root() const { return root_; }
  fs::path state_folder() const { return root_ / "state"; }
  fs::path state_path() const { return state_folder() / "board0-port10"; }
  fs::path log_path() const { return root_ / "calls.log"; }
  process_runner::environment with_log() const {
    return {{"BOARDSIM_LOG", log_path().string()}};
  }
  // The state file's whole contents.
  std::string state() const { return read_file(state_path()); }

  static std::string read_file(const fs::path& path);
  static void write_file(const fs::path& path, const std::string& text);
  static std::vector<std::string> lines(const std::string& text);
  static unsigned mode(const fs::path& path);  // permission bits
  // What the driver prints for these result codes.
  static std::string codes(std::initializer_list<int> results);
  // One report line as the library prints it.
  static std::string report(const std::string& function,
                            const std::string& message);

  // The driver's environment (see drive), for a child started otherwise.
  process_runner::environment environment_for(
      const process_runner::environment& extra) const;

 private:
  fs::path root_;
};
