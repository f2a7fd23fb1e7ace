// Runs a program as a child process and collects what it printed and how it
// ended. Both output pipes are read together, so a child printing a lot on
// either one never blocks.
//
// A program under test that runs away cannot take the machine with it:
// every child (and what it starts) gets bounds on the size of the files it
// writes and on its processor time, and the runner bounds the time it
// waits for the child and the output it keeps. A child that reaches a
// bound is ended and its result says which bound it was. A process the
// child started is ended by the bounds it inherited, but only the child's
// own end is seen here: whoever knows the files such a process writes
// checks their size (the whole-process fixture does it for the call log).
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace process_runner {

// Variables set for the child on top of the test's own environment; a
// name already there is replaced (an empty value counts as unset for the
// programs under test).
using environment = std::vector<std::pair<std::string, std::string>>;

// Largest file a child may write: far beyond any call log of a test run.
inline constexpr std::size_t file_size_bound = std::size_t{64} << 20;
// Processor seconds a child may use, and wall-clock seconds the runner
// waits for it to end; every run of the tests takes a few seconds at most.
inline constexpr int cpu_seconds_bound = 60;
inline constexpr int wall_seconds_bound = 120;
// Bytes of standard output and of standard error kept from a child.
inline constexpr std::size_t output_bound = std::size_t{64} << 20;

struct result {
  int exit_code = -1;  // the exit status, when the child exited
  int signal = 0;      // the signal that ended it, otherwise
  std::string out;
  std::string err;
  // Empty, or the bound the child reached and was ended for: "file size",
  // "processor time", "wall-clock time" or "output size".
  std::string bound_reached;
};

// A started child; finish() feeds its standard input, reads its output to
// the end and waits for it.
class child {
 public:
  child(const child&) = delete;
  child& operator=(const child&) = delete;
  child(child&& other) noexcept;
  child& operator=(child&&) = delete;
  ~child();

  result finish();

  // A conversation, before finish(): reads standard output until text has
  // appeared in all the child printed so far. False when the child closes
  // its output first, or prints nothing more for patience_ms (a guard
  // against a child waiting for input behind a prompt it never showed).
  bool read_until(const std::string& text, int patience_ms = 20000);
  // Writes text to the child's standard input at once; throws when the
  // child takes none of it for patience_ms.
  void send(const std::string& text, int patience_ms = 20000);
  // Sends a signal to the child (SIGKILL to stop it mid-run).
  void signal(int number);
  // What read_until has read so far; finish() reports it as the start of out.
  const std::string& printed() const { return printed_; }

 private:
  friend child start(const std::string&, const std::vector<std::string>&,
                     const environment&, const std::string&,
                     const std::string&);
  child() = default;

  pid_t pid_ = -1;
  long long deadline_ms_ = 0;  // on the monotonic clock: wall_seconds_bound after the start
  int in_ = -1;
  int out_ = -1;
  int err_ = -1;
  std::string input_;
  std::string printed_;
};

// Starts program (a path) with args. working_folder empty: the test's own.
// Throws std::runtime_error when the program cannot be started.
child start(const std::string& program, const std::vector<std::string>& args,
            const environment& variables = {}, const std::string& input = {},
            const std::string& working_folder = {});

inline result run(const std::string& program,
                  const std::vector<std::string>& args,
                  const environment& variables = {},
                  const std::string& input = {},
                  const std::string& working_folder = {}) {
  return start(program, args, variables, input, working_folder).finish();
}

}  // namespace process_runner
