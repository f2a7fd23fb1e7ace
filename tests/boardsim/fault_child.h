// A child process for the fault table: started in a process group of its
// own (so that the whole group can be killed, as a service manager does),
// optionally with its standard descriptors closed or a file-size limit, and
// always waited for within a bound, so that a hang fails the test instead
// of stalling it.
#pragma once

#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

namespace fault_child {

struct setup {
  std::vector<std::string> args = {};
  // Variables set (an empty value unsets) on top of the test's environment.
  std::vector<std::pair<std::string, std::string>> variables = {};
  bool standard_closed = false;  // descriptors 0, 1 and 2 closed at start
  long long file_size_limit = -1;  // RLIMIT_FSIZE in bytes
  bool file_size_signal_ignored = true;  // SIGXFSZ ignored, or left as it is
  bool as_nobody = false;  // run as user and group 65534 when started as root
  std::string out_path = {};  // standard output and error, unless closed
  std::string err_path = {};
};

struct ending {
  int exit_code = -1;  // when it exited
  int signal = 0;      // when a signal ended it
  bool hung = false;   // still running at the bound: its group was killed
};

// Starts program; its process id is its group's id.
pid_t start(const std::string& program, const setup& how);

// Waits for the child at most bound_ms; past that kills its group.
ending wait(pid_t child, int bound_ms = 20000);

// Sends SIGKILL to the child's whole process group.
void kill_group(pid_t child);

}  // namespace fault_child
