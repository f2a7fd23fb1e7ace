// A log held by another process past the end of the run, whose side file
// cannot be made beside it (a name too long for the process id, a log
// named /dev/fd/N): the records go, whole and in order, to a side file in
// the board's state folder, which the report names.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <vector>

#include "board_test.h"

namespace {

using side_file = board_test;

TEST_F(side_file, ASideFileThatCannotBeBesideTheLogGoesToTheStateFolder) {
  struct row {
    const char* what;
    std::string log_name;  // in the test's folder
    bool through_descriptor;  // BOARDSIM_LOG=/dev/fd/3, the log on descriptor 3
  };
  const std::vector<row> rows{
      // 254 characters: with a dot and any process id, past the 255 a
      // file name may hold.
      {"a name too long for the process id", std::string(254, 'a'), false},
      {"a log named by its descriptor", "calls.log", true},
  };
  const std::string run = "config 0 10 1 bit 0 10 1 1";
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    fs::remove_all(state_folder());
    const fs::path log = root() / r.log_name;
    write_file(log, "cbDConfigPort 0 10 1\n");
    // The appenders' lock, held as a stopped appender would hold it.
    const int locker = ::open(log.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(::flock(locker, LOCK_EX), 0);
    const std::string named = r.through_descriptor ? "/dev/fd/3" : log.string();
    const auto result =
        r.through_descriptor
            ? process_runner::run("/bin/sh", {"-c", "exec 3>>\"$L\" && exec \"$D\" " + run},
                                  environment_for({{"BOARDSIM_LOG", named},
                                                   {"L", log.string()},
                                                   {"D", BOARD_DRIVER}}))
            : drive(run, {{"BOARDSIM_LOG", named}});
    ::close(locker);

    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.out, codes({0, 0}));
    EXPECT_EQ(read_file(log), "cbDConfigPort 0 10 1\n");
    std::vector<fs::path> side;
    for (const auto& entry : fs::directory_iterator(state_folder())) {
      if (entry.path().filename() != "board0-port10") {
        side.push_back(entry.path());
      }
    }
    ASSERT_EQ(side.size(), 1U);
    EXPECT_EQ(side[0].filename().string().rfind("log.", 0), 0U);
    EXPECT_EQ(read_file(side[0]), "cbDConfigPort 0 10 1\ncbDBitOut 0 10 1 1\n");
    EXPECT_EQ(result.err,
              report("process end", "cannot append to the log (BOARDSIM_LOG) " + named +
                                        ": another process has held it for more than 2 s at "
                                        "the end of the process; this process's records go "
                                        "to " + side[0].string()));
  }
}

}  // namespace
