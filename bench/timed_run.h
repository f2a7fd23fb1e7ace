// One whole program run, timed from outside: the wall time from start to
// reap and the child's user + system time.
#pragma once

#include <string>
#include <vector>

struct run_times {
  double wall = 0.0;
  double cpu = 0.0;
};

// Runs argv (argv[0] a path, or a name looked up on PATH) in folder, with
// standard input from input and standard output to output (paths). The
// environment is this program's without the simulated board's BOARDSIM_
// variables, plus variables ("NAME=value"). Throws std::runtime_error
// unless the run ends with status 0.
run_times run_timed(const std::vector<std::string>& argv, const std::string& folder,
                    const std::string& input, const std::string& output,
                    const std::vector<std::string>& variables);
