// The benchmarks' private scratch folder, its files, and the simulated board pointed at it.
#include "bench_folder.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <system_error>
#include <vector>

namespace {

// The watcher: waits until the benchmark program has ended, that is until
// the write end of the pipe, which only that program holds, is closed by
// the system, then removes the folder. In a session of its own, so that
// Ctrl-C ends the program and not its watcher, and with its standard
// streams on /dev/null, so that it holds none of the program's pipes.
[[noreturn]] void watch_and_remove(int read_end, const std::string& folder) {
  ::setsid();
  const int null = ::open("/dev/null", O_RDWR);
  if (null >= 0) {
    ::dup2(null, STDIN_FILENO);
    ::dup2(null, STDOUT_FILENO);
    ::dup2(null, STDERR_FILENO);
  }
  char byte = 0;
  while (::read(read_end, &byte, 1) < 0 && errno == EINTR) {
  }
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  ::_exit(0);
}

}  // namespace

// The folder is not removed by this process: the board library checks its
// state file after every object and exit handler of the program has run,
// and would report it removed. The watcher is forked here, while the
// program has no other thread.
bench_folder::bench_folder() {
  const std::string base = std::filesystem::temp_directory_path().string();
  std::string pattern = base + "/steptable-bench-XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  if (::mkdtemp(name.data()) == nullptr) {
    throw std::runtime_error("cannot create a folder like " + pattern);
  }
  path_ = name.data();

  const auto fail = [this](const char* what, int error) {
    const std::string reason = std::strerror(error);
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
    throw std::runtime_error(std::string(what) + " for the watcher of " + path_ + ": " + reason);
  };
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) {
    fail("pipe2", errno);
  }
  const pid_t watcher = ::fork();
  if (watcher == 0) {
    ::close(ends[1]);
    watch_and_remove(ends[0], path_);
  }
  const int fork_error = errno;
  ::close(ends[0]);
  if (watcher < 0) {
    ::close(ends[1]);
    fail("fork", fork_error);
  }
  // ends[1] stays open until the program ends: the system closes it then.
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
  ::unsetenv("BOARDSIM_VCD");
  ::unsetenv("BOARDSIM_FAULT");
  ::unsetenv("BOARDSIM_CALL_US");
}
