// The simulated board tests' fixture: a fresh folder per test, board_driver as a child.
#include "board_test.h"

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

board_test::board_test() {
  const fs::path base = fs::temp_directory_path() / "boardsim-test-XXXXXX";
  std::string pattern = base.string();
  // mkdtemp overwrites the X's in the buffer it is given, hence the modifiable string; the
  // folder's real name is known only after the call.
  if (::mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error("cannot make a test folder");
  }
  root_ = pattern;
}

// The error_code overload keeps a failed removal from throwing, which in a destructor would end
// the whole test program.
board_test::~board_test() {
  std::error_code ignored;
  fs::remove_all(root_, ignored);
}

process_runner::environment board_test::environment_for(
    const process_runner::environment& extra) const {
  process_runner::environment variables{
      {"BOARDSIM_DIR", state_folder().string()},
      {"BOARDSIM_LOG", ""},
      {"BOARDSIM_FAULT", ""},
      {"HOME", (root_ / "home").string()},
      {"XDG_STATE_HOME", ""},
  };
  // A name already listed is overwritten in place, so it never appears twice; a new one is
  // appended. with_log(), for example, replaces the empty BOARDSIM_LOG. If extra repeats a name,
  // its last value wins.
  for (const auto& [name, value] : extra) {
    bool replaced = false;
    for (auto& [existing, old_value] : variables) {
      if (existing == name) {
        old_value = value;
        replaced = true;
      }
    }
    if (!replaced) {
      variables.emplace_back(name, value);
    }
  }
  return variables;
}

namespace {

// Splits on any white space and knows no quoting, so a path containing a blank would reach the
// driver as two arguments. "pulses 3 2" gives three words, an empty string none.
std::vector<std::string> words(const std::string& commands) {
  std::istringstream in(commands);
  return {std::istream_iterator<std::string>(in),
          std::istream_iterator<std::string>()};
}

}  // namespace

process_runner::result board_test::drive(
    const std::string& commands, const process_runner::environment& extra,
    const std::string& working_folder) const {
  return process_runner::run(BOARD_DRIVER, words(commands),
                             environment_for(extra), {}, working_folder);
}

// Hands back the child rather than a result, so a test can act while the driver is held at its
// await command.
process_runner::child board_test::start_driver(
    const std::string& commands,
    const process_runner::environment& extra) const {
  return process_runner::start(BOARD_DRIVER, words(commands),
                               environment_for(extra));
}

std::string board_test::read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    // A marker instead of an empty string, so a test can tell a file that cannot be opened from an
    // empty one.
    return "<missing>";
  }
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void board_test::write_file(const fs::path& path, const std::string& text) {
  // The constructor makes only root_, so the state folder may not exist when a test writes into
  // it.
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

std::vector<std::string> board_test::lines(const std::string& text) {
  std::vector<std::string> result;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) {
      // A last line without a newline still counts. A final newline adds no empty line, but blank
      // lines inside stay: "a\n\nb" gives "a", "" and "b".
      end = text.size();
    }
    result.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return result;
}

unsigned board_test::mode(const fs::path& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) {
    // A failed stat also reads as 0, the same as a file with no permission bits set.
    return 0;
  }
  // Drops the file type and keeps the set-id and sticky bits with the permissions: 0100644 becomes
  // 0644.
  return static_cast<unsigned>(info.st_mode) & 07777U;
}

// Mirrors the driver's one code per line: {0, 5} gives "0\n5\n", to compare with its whole output.
std::string board_test::codes(std::initializer_list<int> results) {
  std::string text;
  for (const int code : results) {
    text += std::to_string(code) + "\n";
  }
  return text;
}

std::string board_test::report(const std::string& function,
                               const std::string& message) {
  return "cbw32: " + function + ": " + message + "\n";
}
