// The fault table's child process: started in a group of its own, waited for.
#include "fault_child.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <stdexcept>

namespace fault_child {
namespace {

void redirect(int fd, const std::string& path, int flags) {
  const int opened = ::open(path.c_str(), flags, 0644);
  // A failed open leaves fd as it was. When fd was free, open may return that very number, and
  // closing it then would undo the redirection.
  if (opened >= 0 && opened != fd) {
    ::dup2(opened, fd);
    ::close(opened);
  }
}

}  // namespace

pid_t start(const std::string& program, const setup& how) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const auto& arg : how.args) {
    argv.push_back(const_cast<char*>(arg.c_str()));
  }
  argv.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid < 0) {
    throw std::runtime_error("cannot fork");
  }
  if (pid > 0) {
    ::setpgid(pid, pid);  // also here: the parent may signal it at once
    return pid;
  }
  ::setpgid(0, 0);
  for (const auto& [name, value] : how.variables) {
    if (value.empty()) {
      ::unsetenv(name.c_str());
    } else {
      ::setenv(name.c_str(), value.c_str(), 1);
    }
  }
  if (how.standard_closed) {
    ::close(0);
    ::close(1);
    ::close(2);
  } else {
    redirect(0, "/dev/null", O_RDONLY);
    redirect(1, how.out_path, O_WRONLY | O_CREAT | O_TRUNC);
    redirect(2, how.err_path, O_WRONLY | O_CREAT | O_TRUNC);
  }
  // The groups go before the user, since after setuid the process may no longer change them. A
  // failure exits with 126, apart from the 127 of a failed exec.
  if (how.as_nobody && ::getuid() == 0 &&
      (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0)) {
    ::_exit(126);
  }
  // The limit and an ignored signal both outlast execv. With SIGXFSZ ignored, a write past the
  // limit fails with EFBIG; at its default the signal ends the process.
  if (how.file_size_limit >= 0) {
    ::signal(SIGXFSZ, how.file_size_signal_ignored ? SIG_IGN : SIG_DFL);
    const rlimit limit{static_cast<rlim_t>(how.file_size_limit),
                       static_cast<rlim_t>(how.file_size_limit)};
    ::setrlimit(RLIMIT_FSIZE, &limit);
  }
  ::execv(program.c_str(), argv.data());
  ::_exit(127);
}

ending wait(pid_t child, int bound_ms) {
  ending result;
  int status = 0;
  for (int waited_ms = 0;; ++waited_ms) {
    const pid_t done = ::waitpid(child, &status, WNOHANG);
    if (done == child) {
      break;
    }
    // The child is polled about once a millisecond, so a bound of 0 kills one that is still
    // running at the first look.
    if (waited_ms >= bound_ms) {
      result.hung = true;
      kill_group(child);
      ::waitpid(child, &status, 0);
      break;
    }
    ::usleep(1000);
  }
  if (WIFEXITED(status)) {
    result.exit_code = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    result.signal = WTERMSIG(status);
  }
  return result;
}

// A negative id addresses the process group, which start() gave the child's id.
void kill_group(pid_t child) { ::kill(-child, SIGKILL); }

}  // namespace fault_child
