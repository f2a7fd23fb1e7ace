// Runs a program as a child process and collects what it printed and how it
// ended. Both output pipes are read together, so a child printing a lot on
// either one never blocks.
#pragma once

#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

namespace process_runner {

// Variables set for the child on top of the test's own environment; a
// name already there is replaced (an empty value counts as unset for the
// programs under test).
using environment = std::vector<std::pair<std::string, std::string>>;

struct result {
  int exit_code = -1;  // the exit status, when the child exited
  int signal = 0;      // the signal that ended it, otherwise
  std::string out;
  std::string err;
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
  // Writes text to the child's standard input at once.
  void send(const std::string& text);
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
