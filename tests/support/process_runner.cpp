// A child process run, its output pipes read together, its end collected.
#include "process_runner.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <system_error>

// Runs a program through fork and execve and exchanges data with it over pipes. start prepares the
// arguments, environment and pipes, waits until the exec has worked or failed, and returns a child
// that owns the parent's ends. read_until and send can then hold a conversation; finish feeds the
// prepared input, drains both outputs, enforces the time and output bounds and collects the exit
// status. finish is for one call per child, because it gives up the process id, and the destructor
// kills and collects a child that was never finished.
extern char** environ;

namespace process_runner {
namespace {

// Reads errno, so it must be called before anything else can change it; where no system call
// failed, the caller sets errno first.
[[noreturn]] void fail(const std::string& what) {
  throw std::system_error(errno, std::generic_category(), what);
}

void close_fd(int& fd) {
  if (fd >= 0) {
    ::close(fd);
    // poll skips negative descriptors, and a later call here does nothing instead of closing a
    // number that may since have been reused.
    fd = -1;
  }
}

std::array<int, 2> make_pipe() {
  std::array<int, 2> ends{};
  // Close-on-exec drops the spare pipe ends when a program is executed. A stray copy of a write
  // end would keep the reader from ever seeing the end of the data. The copies dup2 makes do not
  // carry the flag, so the child's descriptors 0 to 2 stay open.
  if (::pipe2(ends.data(), O_CLOEXEC) != 0) {
    fail("pipe2");
  }
  return ends;
}

std::vector<std::string> merged_environment(const environment& variables) {
  std::vector<std::string> merged;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text = *entry;
    const std::string name = text.substr(0, text.find('='));
    bool replaced = false;
    for (const auto& [added, value] : variables) {
      replaced = replaced || added == name;
    }
    if (!replaced) {
      merged.push_back(text);
    }
  }
  for (const auto& [name, value] : variables) {
    merged.push_back(name + "=" + value);
  }
  return merged;
}

// The monotonic clock is unaffected by setting the system time, so deadlines hold. 2 s and
// 500000000 ns give 2500.
long long monotonic_ms() {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// In the child, before exec: the bounds on its files and processor time,
// which every process it starts inherits. The soft processor bound ends it
// with SIGXCPU, the hard one a little later with SIGKILL.
bool set_child_bounds() {
  const rlimit file_size{file_size_bound, file_size_bound};
  const rlimit cpu{cpu_seconds_bound, cpu_seconds_bound + 5};
  return ::setrlimit(RLIMIT_FSIZE, &file_size) == 0 && ::setrlimit(RLIMIT_CPU, &cpu) == 0;
}

// The bound a child's end shows, if any.
std::string bound_of_signal(int signal_number) {
  if (signal_number == SIGXFSZ) {
    return "file size";
  }
  if (signal_number == SIGXCPU) {
    return "processor time";
  }
  // Any other signal, such as that of a crash, is reported without a bound.
  return {};
}

// The pointers lead into the caller's strings, which must stay alive and unchanged while they are
// used. execve needs the closing null pointer to find the end.
std::vector<char*> pointers(std::vector<std::string>& strings) {
  std::vector<char*> result;
  for (std::string& s : strings) {
    result.push_back(s.data());
  }
  result.push_back(nullptr);
  return result;
}

}  // namespace

child start(const std::string& program, const std::vector<std::string>& args,
            const environment& variables, const std::string& input,
            const std::string& working_folder) {
  // Everything the child needs is made before fork(): after it, the child
  // only calls functions that are safe there.
  std::vector<std::string> argv_strings{program};
  argv_strings.insert(argv_strings.end(), args.begin(), args.end());
  std::vector<std::string> env_strings = merged_environment(variables);
  std::vector<char*> argv = pointers(argv_strings);
  std::vector<char*> envp = pointers(env_strings);

  std::array<int, 2> in = make_pipe();
  std::array<int, 2> out = make_pipe();
  std::array<int, 2> err = make_pipe();
  std::array<int, 2> exec_error = make_pipe();  // carries errno of a failure

  const pid_t pid = ::fork();
  if (pid < 0) {
    fail("fork");
  }
  if (pid == 0) {
    // An ignored signal stays ignored across exec, so SIGPIPE is put back to its default in case
    // the test process ignores it.
    struct sigaction default_action {};
    default_action.sa_handler = SIG_DFL;
    ::sigaction(SIGPIPE, &default_action, nullptr);
    int error_number = 0;
    // The folder is changed before execve, so a relative program path is looked up from
    // working_folder.
    if (!set_child_bounds() || ::dup2(in[0], 0) < 0 || ::dup2(out[1], 1) < 0 ||
        ::dup2(err[1], 2) < 0 ||
        (!working_folder.empty() && ::chdir(working_folder.c_str()) != 0)) {
      error_number = errno;
    } else {
      ::execve(program.c_str(), argv.data(), envp.data());
      // execve returns only when it has failed.
      error_number = errno;
    }
    (void)!::write(exec_error[1], &error_number, sizeof error_number);
    ::_exit(127);
  }

  ::close(in[0]);
  ::close(out[1]);
  ::close(err[1]);
  ::close(exec_error[1]);
  int error_number = 0;
  // Waits for the child to get through exec. Success closes the last write end and gives 0 bytes,
  // while a failure delivers the error number. This depends on the parent having closed its own
  // write end above; otherwise the read would not end after a success.
  const ssize_t got = ::read(exec_error[0], &error_number, sizeof error_number);
  ::close(exec_error[0]);

  child started;
  started.pid_ = pid;
  started.deadline_ms_ = monotonic_ms() + wall_seconds_bound * 1000LL;
  started.in_ = in[1];
  started.out_ = out[0];
  started.err_ = err[0];
  started.input_ = input;
  if (got > 0) {
    // Closes the pipes and collects the failed child. That can change errno, so the child's error
    // number is put back before fail reads it.
    started.finish();
    errno = error_number;
    fail("cannot start " + program);
  }
  ::fcntl(started.in_, F_SETFL, O_NONBLOCK);
  return started;
}

child::child(child&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)),
      deadline_ms_(other.deadline_ms_),
      in_(std::exchange(other.in_, -1)),
      out_(std::exchange(other.out_, -1)),
      err_(std::exchange(other.err_, -1)),
      input_(std::move(other.input_)),
      printed_(std::move(other.printed_)) {}

child::~child() {
  // Moving from a child and finishing it both leave -1 here, so neither leads to a second kill.
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    finish();
  }
}

bool child::read_until(const std::string& text, int patience_ms) {
  // Searches everything printed so far, so text that arrived earlier succeeds at once and text
  // split over two reads is still found. The patience starts afresh with each wait, so it limits
  // silence, not the total time.
  while (printed_.find(text) == std::string::npos) {
    pollfd fd{out_, POLLIN, 0};
    const int ready = ::poll(&fd, 1, patience_ms);
    if (ready < 0 && errno == EINTR) {
      continue;
    }
    if (ready <= 0) {
      return false;
    }
    std::array<char, 65536> chunk{};
    const ssize_t n = ::read(out_, chunk.data(), chunk.size());
    if (n <= 0) {
      return false;
    }
    printed_.append(chunk.data(), static_cast<std::size_t>(n));
  }
  return true;
}

void child::signal(int number) {
  // Needed because kill with a pid of -1 would signal every process this one is permitted to.
  if (pid_ > 0) {
    ::kill(pid_, number);
  }
}

void child::send(const std::string& text, int patience_ms) {
  std::size_t written = 0;
  while (written < text.size()) {
    pollfd fd{in_, POLLOUT, 0};
    const int ready = ::poll(&fd, 1, patience_ms);
    if (ready < 0 && errno != EINTR) {
      fail("poll");
    }
    if (ready == 0) {
      // A poll that times out sets no errno, so one is supplied for fail.
      errno = ETIMEDOUT;
      fail("the child takes no input");
    }
    // The descriptor is non-blocking, so a long text goes in as far as the pipe has room and the
    // rest waits for the next poll.
    const ssize_t n = ::write(in_, text.data() + written, text.size() - written);
    if (n > 0) {
      written += static_cast<std::size_t>(n);
    } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
      fail("write");
    }
  }
}

result child::finish() {
  result r;
  r.out = std::exchange(printed_, {});
  std::size_t written = 0;
  if (input_.empty()) {
    // With nothing to send, closing at once shows the child the end of its input.
    close_fd(in_);
  }
  // A signal-free way to learn that the child closed its input early.
  sigset_t block_pipe;
  // While SIGPIPE is blocked in this thread, writing to a pipe the child closed fails with EPIPE
  // instead of ending the test process.
  sigemptyset(&block_pipe);
  sigaddset(&block_pipe, SIGPIPE);
  sigset_t previous;
  ::pthread_sigmask(SIG_BLOCK, &block_pipe, &previous);

  while (out_ >= 0 || err_ >= 0 || in_ >= 0) {
    const long long left_ms = deadline_ms_ - monotonic_ms();
    // Looked at before each read, so a read can carry a stream past the bound by up to one chunk,
    // 65536 bytes.
    const bool too_much = r.out.size() > output_bound || r.err.size() > output_bound;
    if (left_ms <= 0 || too_much) {
      // Ended by the runner: what it printed so far is kept.
      r.bound_reached = too_much ? "output size" : "wall-clock time";
      ::kill(pid_, SIGKILL);
      close_fd(out_);
      close_fd(err_);
      close_fd(in_);
      break;
    }
    // Descriptors already closed are -1 and report no events, so the three positions stay fixed.
    std::array<pollfd, 3> fds{
        {{out_, POLLIN, 0}, {err_, POLLIN, 0}, {in_, POLLOUT, 0}}};
    if (::poll(fds.data(), fds.size(), static_cast<int>(std::min(left_ms, 1000LL))) < 0) {
      if (errno == EINTR) {
        continue;
      }
      fail("poll");
    }
    std::array<char, 65536> chunk{};
    const std::array<std::pair<int*, std::string*>, 2> readers{
        {{&out_, &r.out}, {&err_, &r.err}}};
    for (std::size_t i = 0; i < readers.size(); ++i) {
      // A closed pipe with nothing left to read may report just POLLHUP; ignoring that would leave
      // the descriptor open and the loop spinning.
      if (fds[i].fd >= 0 && (fds[i].revents & (POLLIN | POLLHUP | POLLERR))) {
        const ssize_t n = ::read(*readers[i].first, chunk.data(), chunk.size());
        if (n > 0) {
          readers[i].second->append(chunk.data(), static_cast<std::size_t>(n));
        } else if (n == 0 || errno != EINTR) {
          close_fd(*readers[i].first);
        }
      }
    }
    if (fds[2].fd >= 0 && fds[2].revents != 0) {
      const ssize_t n =
          ::write(in_, input_.data() + written, input_.size() - written);
      if (n > 0) {
        written += static_cast<std::size_t>(n);
      }
      if ((n < 0 && errno != EAGAIN && errno != EINTR) ||
          written == input_.size()) {
        close_fd(in_);
      }
    }
  }
  // Discard a SIGPIPE raised by a write above before unblocking.
  timespec no_wait{};
  // With a zero timeout this takes a pending SIGPIPE without waiting. One left pending would be
  // delivered on unblocking and could end the test process.
  while (::sigtimedwait(&block_pipe, nullptr, &no_wait) > 0) {
  }
  ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);

  // A child that closed its output has almost always ended; one that has
  // not by the deadline is ended here.
  int status = 0;
  for (;;) {
    // WNOHANG returns at once, so the deadline can be checked between attempts, with a pause of 1
    // ms each time.
    const pid_t ended = ::waitpid(pid_, &status, WNOHANG);
    if (ended == pid_) {
      break;
    }
    if (ended < 0 && errno != EINTR) {
      fail("waitpid");
    }
    // An empty bound means the child has not been killed yet, so it is killed once and the first
    // reason is kept.
    if (monotonic_ms() >= deadline_ms_ && r.bound_reached.empty()) {
      r.bound_reached = "wall-clock time";
      ::kill(pid_, SIGKILL);
    }
    const timespec pause{0, 1000000};
    ::nanosleep(&pause, nullptr);
  }
  // Once collected, the number may belong to another process, so it must not be signalled again.
  pid_ = -1;
  if (WIFEXITED(status)) {
    r.exit_code = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    r.signal = WTERMSIG(status);
    // A bound set by the runner stays, since the SIGKILL seen here is then its own.
    if (r.bound_reached.empty()) {
      r.bound_reached = bound_of_signal(r.signal);
    }
  }
  return r;
}

}  // namespace process_runner
