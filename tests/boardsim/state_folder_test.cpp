// Where the state file lives: BOARDSIM_DIR, else the user's state folder;
// when no folder can be used, the fault is reported once and the levels
// are kept in the process.
#include <vector>

#include "board_test.h"

namespace {

using state_folder_choice = board_test;
namespace code = boardsim::code;

// With an absolute XDG_STATE_HOME the folder is "boardsim" directly below it; otherwise it is
// ".local/state/boardsim" below the home folder. Every folder on the way that had to be created
// must have mode 0700.
TEST_F(state_folder_choice, DefaultFolderFollowsXdgStateHomeThenHome) {
  struct folder_case {
    std::string xdg_state_home;
    std::vector<std::string> created;  // below the test folder, in order
  };
  const std::vector<folder_case> cases{
      {(root() / "xdg").string(), {"xdg", "xdg/boardsim"}},
      {"",
       {"home", "home/.local", "home/.local/state",
        "home/.local/state/boardsim"}},
      // A relative XDG_STATE_HOME is not valid and is ignored.
      {"relative",
       {"home", "home/.local", "home/.local/state",
        "home/.local/state/boardsim"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("XDG_STATE_HOME=" + c.xdg_state_home);
    // The second and third rows use the same home folder, so one left over from the earlier row
    // would hide a failure to create it.
    fs::remove_all(root() / "xdg");
    fs::remove_all(root() / "home");

    const auto r =
        drive("config 0 10 1 bit 0 10 5 1",
              {{"BOARDSIM_DIR", ""}, {"XDG_STATE_HOME", c.xdg_state_home}},
              root().string());

    EXPECT_EQ(r.out, codes({0, 0}));
    EXPECT_EQ(r.err, "");
    // The last entry of the list is the deepest folder, the one that holds the state file.
    const fs::path folder = root() / c.created.back();
    EXPECT_EQ(read_file(folder / "board0-port10"), "00000100");
    for (const std::string& created : c.created) {
      EXPECT_EQ(mode(root() / created), 0700U) << created;
    }
    // The process runs in the test folder, so a relative setting taken literally would have
    // created this folder.
    EXPECT_FALSE(fs::exists(root() / "relative"));
  }
}

// All three settings are empty, so the levels can live only in the process. The first
// configuration returns the fault's code and the second returns 0, while a bad line is still
// caught and reported as usual.
TEST_F(state_folder_choice, NoFolderAtAllIsReportedOnceAndWritesGoOn) {
  const fs::path working = root() / "working";
  fs::create_directory(working);

  const auto r = drive(
      "config 0 10 1 bit 0 10 1 1 bit 0 10 2 1 config 0 10 1 bit 0 10 9 1",
      {{"BOARDSIM_DIR", ""},
       {"XDG_STATE_HOME", ""},
       {"HOME", ""},
       {"BOARDSIM_LOG", log_path().string()}},
      working.string());

  EXPECT_EQ(r.out,
            codes({code::state_folder_unusable, 0, 0, 0, code::bad_line}));
  EXPECT_EQ(
      r.err,
      report("cbDConfigPort",
             "no state folder: BOARDSIM_DIR, XDG_STATE_HOME and HOME "
             "are unset or empty; levels are kept in this process only") +
          report("cbDBitOut", "line 9 is not a line of port 10 (0 to 7)"));
  // No stand-in folder anywhere near: nothing in the working folder or the
  // test folder but the log.
  EXPECT_TRUE(fs::is_empty(working));
  // Logging does not depend on the state folder: there is one log line for each of the five calls,
  // the rejected write included.
  EXPECT_EQ(lines(read_file(log_path())).size(), 5U);
}

TEST_F(state_folder_choice, UnusableFolderOrFileIsReportedOnceAndWritesGoOn) {
  // The preparation is a plain function pointer, so its lambdas can capture nothing and receive
  // the test folder as an argument.
  struct unusable_case {
    std::string name;
    void (*prepare)(const fs::path& root);
    fs::path folder;  // below the test folder
    int code;
    std::string reason;
  };
  const fs::path plain = root() / "plain";
  // The two rows fail at different steps: in the first the folder cannot be made, and the reason
  // names the file in the way; in the second the folder is usable but opening the state file
  // fails.
  const std::vector<unusable_case> cases{
      {"folder below a regular file",
       [](const fs::path& r) { write_file(r / "plain", "x"); }, "plain/state",
       code::state_folder_unusable,
       "cannot use state folder " + (plain / "state").string() +
           ": " + plain.string() + " exists and is not a folder"},
      {"state file is a folder",
       [](const fs::path& r) {
         fs::create_directories(r / "taken" / "board0-port10");
       },
       "taken", code::state_file_unusable,
       "cannot use state file: cannot open " +
           (root() / "taken" / "board0-port10").string() + ": Is a directory"},
  };
  // Nothing is removed between the rows, since each works below a name of its own, "plain" or
  // "taken".
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.prepare(root());

    const auto r =
        drive("config 0 10 1 bit 0 10 1 1 config 0 10 1 bit 0 10 2 1",
              {{"BOARDSIM_DIR", (root() / c.folder).string()}});

    EXPECT_EQ(r.out, codes({c.code, 0, 0, 0}));
    // The comparison is exact, so a second report from the repeated configuration or from either
    // write would fail the test.
    EXPECT_EQ(r.err,
              report("cbDConfigPort",
                     c.reason + "; levels are kept in this process only"));
  }
}

}  // namespace
