// The runner's own bounds: a child that runs away is ended, and the result
// says which bound it reached, so the case that started it fails and says so.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "process_runner.h"

namespace {

// One byte beyond a bound, as an argument of head.
std::string bytes_past(std::size_t bound) { return std::to_string(bound + 1); }

}  // namespace

TEST(ProcessRunner, AChildWritingAFileBeyondTheBoundIsEndedAndSaysSo) {
  const std::string file =
      (std::filesystem::temp_directory_path() / ("steptable-runner-" + std::to_string(::getpid())))
          .string();
  const process_runner::result r = process_runner::run(
      "/bin/sh",
      {"-c", "exec head -c " + bytes_past(process_runner::file_size_bound) + " /dev/zero > " + file});
  const auto written = std::filesystem::file_size(file);
  std::filesystem::remove(file);
  EXPECT_EQ(r.bound_reached, "file size");
  EXPECT_LE(written, process_runner::file_size_bound);
}

TEST(ProcessRunner, AChildPrintingBeyondTheBoundIsEndedAndSaysSo) {
  const process_runner::result r = process_runner::run(
      "/bin/sh", {"-c", "head -c " + bytes_past(2 * process_runner::output_bound) + " /dev/zero"});
  EXPECT_EQ(r.bound_reached, "output size");
  EXPECT_GT(r.out.size(), process_runner::output_bound);
}

TEST(ProcessRunner, AChildWithinTheBoundsReachesNone) {
  const process_runner::result r = process_runner::run("/bin/sh", {"-c", "echo done"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, "done\n");
  EXPECT_EQ(r.bound_reached, "");
}
