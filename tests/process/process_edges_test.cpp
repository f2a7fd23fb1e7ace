// The plotters at the edges of their process, run as an operator's shell
// scripts run them: a standard stream closed, an answer or a calibration
// field that never ends, a calibration that is not a regular file. Each
// ends at once, in a few megabytes, with the message of its kind.
#include <filesystem>
#include <string>
#include <vector>

#include "whole_process.h"

namespace {

// Ends a shell command that hangs or runs away, well within the runner's
// own bounds, and keeps its memory to 100 MB of address space (the
// plotters use a few). AddressSanitizer reserves far more, so its build
// runs without the memory limit.
#if defined(__SANITIZE_ADDRESS__)
const std::string limits = "ulimit -t 5; ";
#else
const std::string limits = "ulimit -t 5; ulimit -v 100000; ";
#endif

const std::string calibration = "400 5.0 1\n400 5.0 0\n";

}  // namespace

class ProcessEdges : public WholeProcess {
 protected:
  // The command in a shell, in the run's folder, with $P the program and
  // $T a time limit of 5 s to put before it.
  program_run shell(const std::string& program, const std::string& command) const {
    return run("/bin/sh", "", {{"P", program}, {"T", "timeout 5"}}, {"-c", limits + command});
  }
};

TEST_F(ProcessEdges, EachEndsAtOnceWithTheMessageOfItsKind) {
  struct row {
    const char* what;
    std::string program;
    std::string calibration;  // empty: none written
    std::string command;
    std::string out_ends;     // what standard output ends with
    std::string port;
  };
  const std::string no_answer = "\n\nNo answer: end of input. Program terminated.\n\n";
  const std::string not_a_number = "\n\nThe answer is not a number. Program terminated.\n\n";
  // A calibration whose first buffer holds only its own six numbers: with
  // standard input closed, the file would stand in for it and answer.
  const std::string answering_calibration =
      calibration + std::string(5000, ' ') + "\n0 0.75 20 Y\n";
  const std::vector<row> rows = {
      {"dragonplot with standard input closed", dragonplot_program(), answering_calibration,
       "$T \"$P\" <&-", no_answer, "00100100"},
      {"spiralplot with standard input closed", spiralplot_program(), answering_calibration,
       "$T \"$P\" <&-", no_answer, "00100100"},
      {"an answer that never ends", spiralplot_program(), calibration,
       "tr '\\0' 1 </dev/zero | $T \"$P\"", not_a_number, "00100100"},
      {"a calibration field longer than any number", dragonplot_program(),
       "400 " + std::string(5000, '1') + " 1\n400 5.0 0\n", "$T \"$P\" </dev/null",
       "\n\nstepcfg2.txt: mmx is missing or not a number. Program terminated.\n\n", "00100100"},
      {"a confirmation that never ends", dragonplot_program(), calibration,
       "{ printf '0 0.75 0 Y'; cat /dev/zero; } | $T \"$P\"", "     0.00000\n", "00000000"},
      {"a refusal that never ends", dragonplot_program(), calibration,
       "{ printf '0 0.75 0 n'; cat /dev/zero; } | $T \"$P\"", "\n\nProgram terminated.\n\n",
       "00100100"},
      {"a calibration that is a FIFO no process writes", dragonplot_program(), "",
       "mkfifo stepcfg2.txt && $T \"$P\" </dev/null", "File stepcfg2.txt not found.\n", "00100100"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    std::filesystem::remove(work_folder + "/stepcfg2.txt");
    if (!r.calibration.empty()) {
      write_config(r.calibration);
    }
    write_port("00000000");
    const program_run result = shell(r.program, r.command);
    EXPECT_EQ(result.result.exit_code, 0) << result.result.err;
    EXPECT_EQ(result.result.err, "");
    EXPECT_TRUE(result.result.out.ends_with(r.out_ends)) << result.result.out;
    EXPECT_EQ(result.port, r.port);
  }
}
