// A program started, reaped and timed on the wall clock and in CPU time.
#include "timed_run.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>

extern char** environ;

namespace {

double seconds_of(const timeval& t) {
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6;
}

// The pointers lead into the strings' own buffers, so words must outlive the result unchanged; the
// closing null ends the list for exec.
std::vector<char*> pointers_to(std::vector<std::string>& words) {
  std::vector<char*> pointers;
  for (std::string& word : words) {
    pointers.push_back(word.data());
  }
  pointers.push_back(nullptr);
  return pointers;
}

}  // namespace

run_times run_timed(const std::vector<std::string>& argv, const std::string& folder,
                    const std::string& input, const std::string& output,
                    const std::vector<std::string>& variables) {
  std::vector<std::string> words = argv;
  std::vector<std::string> environment = variables;
  // Inherited BOARDSIM_ settings are dropped, so the child sees only those the caller passed.
  for (char** v = environ; *v != nullptr; ++v) {
    if (std::strncmp(*v, "BOARDSIM_", 9) != 0) {
      environment.emplace_back(*v);
    }
  }
  const std::vector<char*> args = pointers_to(words);
  const std::vector<char*> envp = pointers_to(environment);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, input.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  // Actions run in the order added, so relative input and output names are opened before the
  // folder changes.
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());

  const auto start = std::chrono::steady_clock::now();
  pid_t pid = -1;
  const int spawned = ::posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawnp returns the error number itself, hence no errno here.
  if (spawned != 0) {
    throw std::runtime_error("cannot start " + argv[0] + ": " + std::strerror(spawned));
  }
  int status = 0;
  rusage usage{};
  while (::wait4(pid, &status, 0, &usage) < 0) {
    if (errno != EINTR) {
      throw std::runtime_error("wait4: " + std::string(std::strerror(errno)));
    }
  }
  const std::chrono::duration<double> wall = std::chrono::steady_clock::now() - start;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    throw std::runtime_error(argv[0] + " did not end with status 0");
  }
  return {wall.count(), seconds_of(usage.ru_utime) + seconds_of(usage.ru_stime)};
}
