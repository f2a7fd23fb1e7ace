// The board library under faults of its files and its process, in one
// table: a device that refuses writes, a write that fails partway, a
// record cut by a kill, whole process groups killed mid-run, the state
// file truncated, replaced or removed during a run, standard descriptors
// closed at start, two processes on one trace, FIFOs as log and trace,
// a log locked by a stopped appender, files that are not the library's to
// write (the state file, the calibration, standard output, other text,
// another process's log or trace), many writers on one FIFO and a log
// that cannot be cut.
// Each runs board_driver as a real child in a group of its own, waited for
// within a bound; after each the files hold whole records only, every
// fault is reported once, and the exit status is as without the fault.
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <random>
#include <string_view>
#include <thread>

#include "board_test.h"
#include "fault_child.h"

namespace {

// A journal does not fit under a file-size limit of less than its size.
const std::string no_journal_under_limit =
    "cannot reserve its 4259896 bytes on the disk: File too large; records are gathered "
    "in memory, and a kill loses them";

using namespace std::chrono_literals;
namespace code = boardsim::code;

// One row of the table, carried out by fault_table::run: prepare, start, during, wait, then the
// exit status, the two outputs and check. The rows fill the members by position, so a new member
// belongs at the end, with a default; a row that stops after err has no check and is not killed.
struct fault_case {
  std::string name;
  std::function<void()> prepare;  // fixture files, before the child starts
  std::string commands;           // of board_driver; "await" for `during`
  fault_child::setup how;         // variables, closed descriptors, limits
  std::function<void()> during;   // while the child awaits, then it goes on
  // A negative value asks for SIGKILL as the ending signal; any other value also demands that no
  // signal ended the child.
  int exit_code = 0;              // -1: ended by SIGKILL
  std::string out;
  std::string err;
  std::function<void()> check;  // the files afterwards
  int kill_group_after_ms = -1;  // SIGKILL to the child's whole group
  bool err_in_check = false;     // standard error, named by check, not err
};

class fault_table : public board_test {
 protected:
  fs::path trace_path() const { return root() / "port.vcd"; }
  // The await command of the driver takes this path. The child makes go.ready beside it on arrival
  // and goes on once the test has written this file.
  fs::path go_path() const { return root() / "go"; }

  // The driver for a child that runs as another user, who may not enter
  // the folders of the build: copies of it and of the library it loads,
  // in a folder of the test's that anyone may enter, found through
  // LD_LIBRARY_PATH (searched before the driver's run path).
  std::string driver_for_anyone(fault_child::setup& how) const {
    // The copies go under root(), which the loop below opens to other users. Existing copies are
    // overwritten, so a second call in the same folder works as well.
    const fs::path folder = root() / "driver";
    fs::create_directories(folder);
    for (const fs::path& file : {fs::path(BOARD_DRIVER), fs::path(BOARD_LIBRARY)}) {
      fs::copy_file(file, folder / file.filename(), fs::copy_options::overwrite_existing);
    }
    // Execute permission on both folders is needed to pass through them to the driver and the
    // library; on the inner folder alone it would not help.
    for (const fs::path& path : {root(), folder}) {
      fs::permissions(path, fs::perms::others_exec | fs::perms::others_read,
                      fs::perm_options::add);
    }
    // This adds to the caller's setup, so the call has to come before fault_child::start, which
    // hands the variables to the child.
    how.variables.push_back({"LD_LIBRARY_PATH", folder.string()});
    return (folder / fs::path(BOARD_DRIVER).filename()).string();
  }

  // The child at `await` (it has made go.ready), within a bound.
  bool awaiting() const {
    // Up to 20000 looks with 1 ms between them, some 20 seconds. The file is looked for once more
    // afterwards, so one made during the last sleep still counts.
    for (int i = 0; i < 20000 && !fs::exists(root() / "go.ready"); ++i) {
      std::this_thread::sleep_for(1ms);
    }
    return fs::exists(root() / "go.ready");
  }

  // Carries out one row. It clears its own helper files but not the log, the trace or the state,
  // so that consecutive runs can build on one another's files; the table loop clears those between
  // its rows.
  void run(const fault_case& c) {
    SCOPED_TRACE(c.name);
    // A copy, because the row is const and the arguments, the default variables and the output
    // paths are filled in here.
    fault_child::setup how = c.how;
    how.args = lines_of_words(c.commands);
    // Inserted in front because start() applies the variables in order: a row's own BOARDSIM_LOG
    // comes later and wins. The empty values unset whatever the test's environment holds, so a log
    // or trace is in use just where a row names one.
    how.variables.insert(how.variables.begin(),
                         {{"BOARDSIM_DIR", state_folder().string()},
                          {"BOARDSIM_LOG", ""},
                          {"BOARDSIM_VCD", ""},
                          {"BOARDSIM_FAULT", ""}});
    how.out_path = (root() / "out").string();
    how.err_path = (root() / "err").string();
    // Leftovers would mislead the steps below: an old out would start the kill delay too early, an
    // old go.ready would end awaiting() at once, and an old go would let the child run past its
    // await.
    fs::remove(root() / "out");
    fs::remove(root() / "err");
    fs::remove(go_path());
    fs::remove(root() / "go.ready");
    if (c.prepare) {
      c.prepare();
    }
    // Called after prepare, since it adds permissions to root() that a row's own fs::permissions
    // call, which replaces them, could take away again.
    const std::string driver = how.as_nobody ? driver_for_anyone(how) : BOARD_DRIVER;
    const pid_t child = fault_child::start(driver, how);
    if (c.kill_group_after_ms >= 0) {
      // Counted from the end of the run's first call, which prints its code.
      const auto printed = [&] {
        // The error_code overload keeps file_size from throwing while the child has not yet made
        // its output file.
        std::error_code missing;
        const auto size = fs::file_size(root() / "out", missing);
        return !missing && size > 0;
      };
      // Waiting for the first code keeps a slow start of the child out of the delay, so the kill
      // lands in the run itself. The loop is bounded to some 20 seconds, in case no code is ever
      // printed.
      for (int i = 0; i < 20000 && !printed(); ++i) {
        std::this_thread::sleep_for(1ms);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(c.kill_group_after_ms));
      fault_child::kill_group(child);
    }
    if (c.during) {
      // A plain expectation, not an assertion: even when the child did not arrive in time, the go
      // file below is still written and the child is still waited for, so no child is left behind.
      EXPECT_TRUE(awaiting());
      c.during();
      write_file(go_path(), "");
    }
    const fault_child::ending end = fault_child::wait(child);
    EXPECT_FALSE(end.hung);
    // The shell's way of giving a signal as an exit status plays no part here: the child is waited
    // for directly, and ending keeps exit_code at -1 when a signal ended it.
    if (c.exit_code < 0) {
      EXPECT_EQ(end.signal, SIGKILL);
    } else {
      EXPECT_EQ(end.exit_code, c.exit_code);
      EXPECT_EQ(end.signal, 0);
    }
    // With the standard descriptors closed at start, start() opens neither output file, so there
    // is nothing to compare.
    if (!how.standard_closed) {
      if (c.kill_group_after_ms < 0) {  // a killed run printed what it got to
        EXPECT_EQ(read_file(root() / "out"), c.out);
      }
      if (!c.err_in_check) {
        EXPECT_EQ(read_file(root() / "err"), c.err);
      }
    }
    // Last, when the child has been reaped, so that the files it wrote no longer change under the
    // check.
    if (c.check) {
      c.check();
    }
  }

  // Splits at spaces and skips runs of them: "bit 0  10" gives "bit", "0" and "10". For the last
  // word end is npos, so substr takes the rest and the next search ends the loop. There is no
  // quoting: the go path stands inside the commands, so it must not contain a space.
  static std::vector<std::string> lines_of_words(const std::string& text) {
    std::vector<std::string> words;
    std::size_t start = 0;
    while ((start = text.find_first_not_of(' ', start)) != std::string::npos) {
      const std::size_t end = text.find(' ', start);
      words.push_back(text.substr(start, end - start));
      start = end;
    }
    return words;
  }
};

// A call log line as board_driver's runs here make them.
bool is_log_record(std::string_view line) {
  // Refused calls are not among the accepted forms, so a log with refusals, such as that of the
  // row with closed descriptors, has to be compared as exact text instead.
  if (line == "cbDeclareRevision 6.1" || line == "cbDConfigPort 0 10 1" ||
      line == "cbErrHandling 3 0") {
    return true;
  }
  // The length is tested first, which makes the indexes valid. In "cbDBitOut 0 10 7 1" index 15 is
  // the line, 0 to 7, and index 17 the level; the rfind from 0 is a test for the prefix.
  return line.size() == 18 && line.rfind("cbDBitOut 0 10 ", 0) == 0 &&
         line[15] >= '0' && line[15] <= '7' && line[16] == ' ' &&
         (line[17] == '0' || line[17] == '1');
}

// A line of a value change dump: a declaration, a stamp or a change.
bool is_trace_record(std::string_view line) {
  // Apart from the others because it opens a block and has no $end on its own line; the $end that
  // closes the block passes the next test.
  if (line == "$dumpvars") {
    return true;
  }
  if (line.rfind("$", 0) == 0) {
    return line.size() >= 4 && line.compare(line.size() - 4, 4, "$end") == 0;
  }
  // A stamp is # and at least one digit: "#120" passes, "#" alone and "#12x" do not.
  if (line.size() >= 2 && line[0] == '#') {
    return line.find_first_not_of("0123456789", 1) == std::string::npos;
  }
  return line.size() == 2 && (line[0] == '0' || line[0] == '1') &&
         line[1] >= '!' && line[1] <= '(';
}

// Whole records only, the last one ended; cut_allowed: a last record cut
// short by a kill may stand unterminated.
testing::AssertionResult whole_records(const std::string& text,
                                       bool (*is_record)(std::string_view),
                                       bool cut_allowed = false) {
  // An empty text passes, so a caller that expects records must ask for them separately, by size
  // or by content.
  if (!text.empty() && text.back() != '\n' && !cut_allowed) {
    return testing::AssertionFailure() << "the file ends inside a record";
  }
  std::size_t number = 1;
  // The loop visits ended lines only. A tail without a line end, let through by cut_allowed, is
  // therefore not judged. An empty line is no record for either predicate and fails.
  for (std::size_t start = 0, end = 0;
       (end = text.find('\n', start)) != std::string::npos; start = end + 1, ++number) {
    const std::string_view line(text.data() + start, end - start);
    if (!is_record(line)) {
      return testing::AssertionFailure() << "line " << number << " is no record: \"" << line << "\"";
    }
  }
  return testing::AssertionSuccess();
}

TEST_F(fault_table, EachFaultLeavesWholeRecordsAReportAndTheUsualEnd) {
  const std::string log = log_path().string();
  const std::string trace = trace_path().string();
  const std::string go = go_path().string();
  const std::string state_file = state_path().string();
  const std::pair<std::string, std::string> log_on{"BOARDSIM_LOG", log};
  const std::pair<std::string, std::string> trace_on{"BOARDSIM_VCD", trace};
  // The driver prints one code per command on a line of its own, and pulses counts as one command
  // however many calls it makes: ok(2) fits "config 0 10 1 pulses 10 1".
  const auto ok = [](int calls) {
    std::string text;
    for (int i = 0; i < calls; ++i) {
      text += "0\n";
    }
    return text;
  };
  // The returned check runs long after this call, so the expected text is captured by value; a
  // reference would point to an argument that is gone.
  const auto log_is = [&](const std::string& expected) {
    return [&, expected] { EXPECT_EQ(read_file(log_path()), expected); };
  };
  const auto state_is = [&](const std::string& expected) {
    return [&, expected] { EXPECT_EQ(read_file(state_path()), expected); };
  };
  // Shared by the rows through the reference captures: prepare opens it, and during or check
  // closes it. This works because the rows run one after another.
  int reader = -1;  // the test's end of a FIFO
  const std::string levels_report_tail =
      " during the run; the levels this run left "
      "(00010000) are not in it";
  const std::string levels = (root() / "levels").string();
  const std::string calibration = "400 5.0 1\n400 5.0 0\n";
  const auto refused_tail = [](const std::string& kind) {
    return ": it holds something other than " + kind + " of this library, and is left as it is";
  };
  const std::string logged_tail = "; calls are not logged";
  const std::string traced_tail = "; no trace is written";
  // A second process, while the first awaits: what it printed on standard
  // output and error.
  const auto second = [&](const std::string& commands,
                          const std::vector<std::pair<std::string, std::string>>& variables) {
    fault_child::setup how{.args = lines_of_words(commands),
                           .variables = {{"BOARDSIM_DIR", state_folder().string()},
                                         {"BOARDSIM_LOG", ""},
                                         {"BOARDSIM_VCD", ""}},
                           .out_path = (root() / "out2").string(),
                           .err_path = (root() / "err2").string()};
    // Appended behind the empty defaults, so that a caller's BOARDSIM_LOG or BOARDSIM_VCD is
    // applied last and wins.
    how.variables.insert(how.variables.end(), variables.begin(), variables.end());
    const auto end = fault_child::wait(fault_child::start(BOARD_DRIVER, how));
    EXPECT_EQ(end.exit_code, 0);
    return read_file(root() / "out2") + read_file(root() / "err2");
  };
  // The log's appenders' lock, held by the test as a stopped appender would.
  int locker = -1;
  const auto hold_log_lock = [&](const std::string& text) {
    write_file(log_path(), text);
    // The lock belongs to this open file, so it lasts until the row's check closes locker.
    // O_CLOEXEC keeps the child from carrying the descriptor along through exec.
    locker = ::open(log.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(::flock(locker, LOCK_EX), 0);
  };
  // The one side file beside the log.
  const auto side_file = [&] {
    fs::path found;
    for (const auto& entry : fs::directory_iterator(root())) {
      // The dot at the end of the prefix leaves out the log itself. With no side file the result
      // is an empty path, and the comparison of its text then fails.
      if (entry.path().filename().string().rfind("calls.log.", 0) == 0) {
        EXPECT_TRUE(found.empty()) << "a second side file " << entry.path();
        found = entry.path();
      }
    }
    return found;
  };
  // A run that writes a lot, for the limits: 40000 records, 760 kB of log.
  const std::string long_run = "config 0 10 1 pulses 20000 1";

  const std::vector<fault_case> cases{
      {"a log on a device that refuses every write", nullptr,
       "config 0 10 1 pulses 10 1", {.variables = {{"BOARDSIM_LOG", "/dev/full"}}},
       nullptr, 0, ok(2),
       report("process end",
              "cannot write the log (BOARDSIM_LOG) /dev/full: No space left "
              "on device; later records are dropped"),
       state_is("00000000")},
      {"a trace on a device that refuses every write", nullptr,
       "config 0 10 1 pulses 10 1", {.variables = {{"BOARDSIM_VCD", "/dev/full"}}},
       nullptr, 0, ok(2),
       report("process end",
              "cannot write the trace (BOARDSIM_VCD) /dev/full: No space "
              "left on device; later records are dropped"),
       state_is("00000000")},
      {"a log write failing partway (file size limit)",
       [&] { write_file(log_path(), "cbErrHandling 3 0\n"); }, long_run,
       {.variables = {log_on}, .file_size_limit = 100000}, nullptr, 0, ok(2),
       report("cbDConfigPort", "cannot make the journal of the log (BOARDSIM_LOG) " + log +
                                   ": " + no_journal_under_limit) +
           report("cbDBitOut", "cannot write the log (BOARDSIM_LOG) " + log +
                                   ": File too large; later records are dropped"),
       [&] {
         // The limit falls inside a record: the 18 bytes already there, the 21 of the config line
         // and 5261 pulse lines of 19 bytes make 99998, which leaves 2 of the 100000. A write that
         // runs into the limit thus cuts a record, and the checks below ask for whole ones, so the
         // cut part has to be taken back.
         const std::string text = read_file(log_path());
         EXPECT_TRUE(whole_records(text, is_log_record));
         EXPECT_LT(text.size(), 100000U);
         EXPECT_GT(text.size(), 60000U);  // the first buffer went in whole
         // The record that stood in the log before the run is kept, and the new ones follow it
         // directly.
         EXPECT_EQ(text.rfind("cbErrHandling 3 0\ncbDConfigPort 0 10 1\n", 0), 0U);
         EXPECT_EQ(state(), "00000000");
       }},
      {"a trace write failing partway (file size limit, SIGXFSZ left at its default)",
       nullptr, long_run,
       {.variables = {trace_on}, .file_size_limit = 50000, .file_size_signal_ignored = false},
       nullptr, 0, ok(2),
       // Nor can the journal be made under that limit.
       report("cbDConfigPort", "cannot make the journal of the trace (BOARDSIM_VCD) " +
                                   trace + ": " + no_journal_under_limit) +
           report("cbDBitOut", "cannot write the trace (BOARDSIM_VCD) " + trace +
                                   ": File too large; later records are dropped"),
       [&] {
         // At its default SIGXFSZ would end the child at the first write past the limit. The row
         // expects exit status 0 and a report, so the failing write must come back to the library
         // as an error and not as a signal.
         const std::string text = read_file(trace_path());
         EXPECT_TRUE(whole_records(text, is_trace_record));
         EXPECT_LT(text.size(), 50000U);
       }},
      {"a record cut by a kill is removed by the next appender",
       [&] { write_file(log_path(), "cbDConfigPort 0 10 1\ncbDBitOut 0 1"); },
       "config 0 10 1 bit 0 10 4 1", {.variables = {log_on}}, nullptr, 0, ok(2), "",
       log_is("cbDConfigPort 0 10 1\ncbDConfigPort 0 10 1\ncbDBitOut 0 10 4 1\n")},
      {"a foreign unterminated tail is kept and ended, not glued to",
       [&] { write_file(log_path(), "cbDConfigPort 0 10 1\n" + std::string(200, 'x')); },
       "config 0 10 1", {.variables = {log_on}}, nullptr, 0, ok(1), "",
       log_is("cbDConfigPort 0 10 1\n" + std::string(200, 'x') + "\ncbDConfigPort 0 10 1\n")},
      {"the state file truncated during a run",
       nullptr, "config 0 10 1 bit 0 10 2 1 await " + go + " bit 0 10 3 1 bit 0 10 2 0",
       {}, [&] { fs::resize_file(state_path(), 0); }, 0, ok(4),
       report("cbDBitOut", "state file " + state_file +
                               " was truncated during the run; levels are "
                               "kept in this process only"),
       state_is("")},
      {"the state file cut short during a run",
       nullptr, "config 0 10 1 bit 0 10 2 1 await " + go + " bit 0 10 3 1 bit 0 10 2 0",
       {}, [&] { fs::resize_file(state_path(), 4); }, 0, ok(4),
       report("process end", "state file " + state_file + " was truncated" +
                                 levels_report_tail),
       nullptr},
      {"the state file replaced during a run",
       nullptr, "config 0 10 1 bit 0 10 2 1 await " + go + " bit 0 10 3 1 bit 0 10 2 0",
       {},
       [&] {
         // Written beside the state file and renamed over it, so the path leads to a new file
         // while the child still has the old one. The child's later levels do not reach the new
         // file, which keeps its 11111111.
         write_file(root() / "other", "11111111");
         fs::rename(root() / "other", state_path());
       },
       0, ok(4),
       report("process end", "state file " + state_file + " was replaced" +
                                 levels_report_tail),
       state_is("11111111")},
      {"the state file removed during a run",
       nullptr, "config 0 10 1 bit 0 10 2 1 await " + go + " bit 0 10 3 1 bit 0 10 2 0",
       {}, [&] { fs::remove(state_path()); }, 0, ok(4),
       report("process end", "state file " + state_file + " was removed" +
                                 levels_report_tail),
       state_is("<missing>")},
      {"standard input, output and error closed at start", nullptr,
       "revision 6.1 config 0 10 1 bit 0 10 9 1 bit 0 10 1 1",
       {.variables = {log_on, trace_on}, .standard_closed = true}, nullptr, 0, "", "",
       [&] {
         // The driver's codes and the library's report went nowhere, and
         // never into the files.
         EXPECT_EQ(read_file(log_path()),
                   "cbDeclareRevision 6.1\ncbDConfigPort 0 10 1\n"
                   "cbDBitOut 0 10 9 1 refused 5\ncbDBitOut 0 10 1 1\n");
         // With 0, 1 and 2 closed, a newly opened file may get one of these numbers, and whatever
         // is printed to standard output or error would then land in it. The exact log above and
         // the whole trace here show that this did not happen.
         EXPECT_TRUE(whole_records(read_file(trace_path()), is_trace_record));
         EXPECT_EQ(state(), "01000000");
       }},
      {"a second process on a trace in use", nullptr,
       "config 0 10 1 bit 0 10 1 1 await " + go + " bit 0 10 1 0",
       {.variables = {trace_on}},
       [&] {
         // A local setup that hides the helper of the same name; the outputs go to out2 and err2
         // because the first process still writes to out and err.
         fault_child::setup second{.args = {"config", "0", "10", "1", "bit", "0", "10", "2", "1"},
                                   .variables = {{"BOARDSIM_DIR", state_folder().string()},
                                                 trace_on},
                                   .out_path = (root() / "out2").string(),
                                   .err_path = (root() / "err2").string()};
         const auto end = fault_child::wait(fault_child::start(BOARD_DRIVER, second));
         EXPECT_EQ(end.exit_code, 0);
         // The refusal is the code of the config call. The bit call after it returns 0 and acts,
         // though without a trace.
         EXPECT_EQ(read_file(root() / "out2"), codes({code::trace_unusable, 0}));
         EXPECT_EQ(read_file(root() / "err2"),
                   report("cbDConfigPort", "cannot open trace file " + trace +
                                               ": it is in use by another "
                                               "process; no trace is written"));
       },
       0, ok(3), "",
       [&] {
         // The first process's dump alone: its line 1 up and down, never
         // the second's line 2.
         const std::string text = read_file(trace_path());
         EXPECT_TRUE(whole_records(text, is_trace_record));
         const auto all = lines(text);
         // A second process writing its own header would make this two.
         EXPECT_EQ(std::count(all.begin(), all.end(), "$enddefinitions $end"), 1);
         EXPECT_EQ(std::count(all.begin(), all.end(), "1\""), 1);
         EXPECT_EQ(std::count(all.begin(), all.end(), "0\""), 1 + 1);  // $dumpvars too
         EXPECT_EQ(std::count(all.begin(), all.end(), "1#"), 0);
         EXPECT_EQ(state(), "00100000");
       }},
      {"a FIFO without a reader as the log", [&] { ::mkfifo(log.c_str(), 0600); },
       "revision 6.1 config 0 10 1 bit 0 10 1 1", {.variables = {log_on}}, nullptr, 0,
       codes({code::log_unusable, 0, 0}),
       report("cbDeclareRevision", "cannot open log file " + log +
                                       ": it is a FIFO (named pipe) that no "
                                       "process reads; calls are not logged"),
       state_is("01000000")},
      {"a FIFO that a process reads as the log",
       [&] {
         ::mkfifo(log.c_str(), 0600);
         // Opened before the child starts, since the library refuses a FIFO without a reader, as
         // the row above shows. O_NONBLOCK lets this open return although there is no writer yet.
         reader = ::open(log.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
       },
       "config 0 10 1 bit 0 10 1 1", {.variables = {log_on}}, nullptr, 0, ok(2), "",
       [&] {
         // The child has ended by now and its records wait in the pipe, which the open reader
         // keeps alive. They are 21 and 19 bytes, so one read into 256 takes them all.
         char got[256] = {};
         const ssize_t size = ::read(reader, got, sizeof got);
         // A failed read gives -1, which must not become a length; it counts as empty text, and
         // the comparison fails.
         EXPECT_EQ(std::string(got, size > 0 ? static_cast<std::size_t>(size) : 0),
                   "cbDConfigPort 0 10 1\ncbDBitOut 0 10 1 1\n");
         ::close(reader);
       }},
      {"a FIFO whose reader goes away during the run",
       [&] {
         ::mkfifo(log.c_str(), 0600);
         // This reader is closed while the child awaits, so the record of the bit call meets a
         // pipe without a reader. The row expects the usual exit status, so the SIGPIPE of such a
         // write must not end the child.
         reader = ::open(log.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
       },
       "config 0 10 1 await " + go + " bit 0 10 1 1", {.variables = {log_on}},
       [&] { ::close(reader); }, 0, ok(2),
       report("process end", "cannot write the log (BOARDSIM_LOG) " + log +
                                 ": Broken pipe; later records are dropped"),
       state_is("01000000")},
      {"a FIFO without a reader as the trace", [&] { ::mkfifo(trace.c_str(), 0600); },
       "revision 6.1 config 0 10 1 bit 0 10 1 1", {.variables = {trace_on}}, nullptr,
       0, codes({code::trace_unusable, 0, 0}),
       report("cbDeclareRevision", "cannot open trace file " + trace +
                                       ": it is a FIFO (named pipe) that no "
                                       "process reads; no trace is written"),
       state_is("01000000")},
      {"a log on a file size limit, SIGXFSZ left at its default", nullptr, long_run,
       {.variables = {log_on}, .file_size_limit = 30000, .file_size_signal_ignored = false},
       nullptr, 0, ok(2),
       report("cbDConfigPort", "cannot make the journal of the log (BOARDSIM_LOG) " + log +
                                   ": " + no_journal_under_limit) +
           report("cbDBitOut", "cannot write the log (BOARDSIM_LOG) " + log +
                                   ": File too large; later records are dropped"),
       [&] {
         EXPECT_TRUE(whole_records(read_file(log_path()), is_log_record));
         EXPECT_EQ(state(), "00000000");
       }},
      {"a log holding other text is refused and left as it is",
       [&] { write_file(log_path(), "notes\n" + std::string(200, 'x')); }, "config 0 10 1",
       {.variables = {log_on}}, nullptr, 0, codes({code::log_unusable}),
       report("cbDConfigPort", "cannot open log file " + log + refused_tail("a call log") + logged_tail),
       log_is("notes\n" + std::string(200, 'x'))},
      {"a trace on a file holding other text is refused and left as it is",
       [&] { write_file(trace_path(), "cbDConfigPort 0 10 1\n"); }, "config 0 10 1",
       {.variables = {trace_on}}, nullptr, 0, codes({code::trace_unusable}),
       report("cbDConfigPort", "cannot open trace file " + trace + refused_tail("a trace") + traced_tail),
       [&] { EXPECT_EQ(read_file(trace_path()), "cbDConfigPort 0 10 1\n"); }},
      {"the state file as the log", nullptr, "config 0 10 1 bit 0 10 2 1",
       {.variables = {{"BOARDSIM_LOG", state_file}}}, nullptr, 0, codes({code::log_unusable, 0}),
       report("cbDConfigPort", "cannot open log file " + state_file +
                                   ": it is the board's state file" + logged_tail),
       state_is("00100000")},
      {"the state file, under another name, as the trace",
       [&] {
         // The state file has to exist before the run, so that the link leads to a real file and
         // the library meets it under a second name.
         fs::create_directories(state_folder());
         write_file(state_path(), "00010000");
         fs::create_symlink(state_path(), root() / "levels");
       },
       "config 0 10 1 bit 0 10 2 1", {.variables = {{"BOARDSIM_VCD", levels}}}, nullptr, 0,
       codes({code::trace_unusable, 0}),
       report("cbDConfigPort", "cannot open trace file " + levels +
                                   ": it is the board's state file" + traced_tail),
       state_is("00110000")},
      {"the calibration as the trace",
       [&] { write_file(root() / "stepcfg2.txt", calibration); }, "config 0 10 1",
       {.variables = {{"BOARDSIM_VCD", (root() / "stepcfg2.txt").string()}}}, nullptr, 0,
       codes({code::trace_unusable}),
       report("cbDConfigPort", "cannot open trace file " + (root() / "stepcfg2.txt").string() +
                                   ": it is the table's calibration file" + traced_tail),
       [&] { EXPECT_EQ(read_file(root() / "stepcfg2.txt"), calibration); }},
      {"the log on the program's standard output", nullptr, "config 0 10 1 bit 0 10 1 1",
       {.variables = {{"BOARDSIM_LOG", "/dev/stdout"}}}, nullptr, 0,
       codes({code::log_unusable, 0}),
       report("cbDConfigPort", "cannot open log file /dev/stdout: it is the program's "
                               "standard output" + logged_tail),
       state_is("01000000")},
      {"a log that cannot be read back (write access only)",
       [&] {
         // The cut tail is there on purpose. Removing it takes reading the end of the file, which
         // this run may not do, so the log must be refused and stay as it is, tail included.
         write_file(log_path(), "cbDConfigPort 0 10 1\ncbDBitOut 0 1");
         // Root may read whatever the permissions say, so the row also asks for as_nobody; without
         // that a test started as root would not meet the refusal.
         fs::permissions(log_path(), fs::perms::owner_write | fs::perms::group_write |
                                         fs::perms::others_write);
         // The child may run as another user and still has to make files in root() and in the
         // state folder, so both are opened to everyone.
         fs::permissions(root(), fs::perms::all);
         fs::create_directories(state_folder());
         fs::permissions(state_folder(), fs::perms::all);
       },
       "config 0 10 1", {.variables = {log_on}, .as_nobody = true}, nullptr, 0,
       codes({code::log_unusable}),
       report("cbDConfigPort", "cannot open log file " + log +
                                   ": it cannot be read back (write access only), so its "
                                   "end cannot be checked" + logged_tail),
       log_is("cbDConfigPort 0 10 1\ncbDBitOut 0 1")},
      {"a trace on another process's log",
       [&] { write_file(log_path(), "cbDConfigPort 0 10 1\n"); },
       "config 0 10 1 bit 0 10 1 1 await " + go + " bit 0 10 1 0", {.variables = {log_on}},
       [&] {
         // The log starts with a valid record and is held by the waiting first process. The second
         // must name that use as its reason and leave the file alone; log_is below finds the first
         // process's records and no trace text.
         EXPECT_EQ(second("config 0 10 1 bit 0 10 2 1", {{"BOARDSIM_VCD", log}}),
                   codes({code::trace_unusable, 0}) +
                       report("cbDConfigPort", "cannot open trace file " + log +
                                                   ": it is in use as a log by another "
                                                   "process" + traced_tail));
       },
       0, ok(3), "",
       log_is("cbDConfigPort 0 10 1\ncbDConfigPort 0 10 1\ncbDBitOut 0 10 1 1\n"
              "cbDBitOut 0 10 1 0\n")},
      {"a log on another process's trace", nullptr,
       "config 0 10 1 bit 0 10 1 1 await " + go + " bit 0 10 1 0", {.variables = {trace_on}},
       [&] {
         // The reverse of the row above. This run has a single command, so one code comes back,
         // the refusal of the config call.
         EXPECT_EQ(second("config 0 10 1", {{"BOARDSIM_LOG", trace}}),
                   codes({code::log_unusable}) +
                       report("cbDConfigPort", "cannot open log file " + trace +
                                                   ": it is in use as a trace by another "
                                                   "process" + logged_tail));
       },
       0, ok(3), "",
       [&] {
         const std::string text = read_file(trace_path());
         // A line of a call log is no trace record, so anything the second process had written
         // into the dump would fail here; the $version at the very start shows that nothing stands
         // ahead of the header.
         EXPECT_TRUE(whole_records(text, is_trace_record));
         EXPECT_EQ(text.rfind("$version", 0), 0U);
       }},
      {"a log whose lock another process holds (stopped) at the end of the run",
       [&] { hold_log_lock("cbDConfigPort 0 10 1\n"); },
       "config 0 10 1 bit 0 10 1 1", {.variables = {log_on}}, nullptr, 0, ok(2), "",
       [&] {
         // Not written while locked; the records whole in a side file that
         // the report names.
         ::close(locker);
         // This one line is the one hold_log_lock wrote, not the child's equal config line, which
         // went to the side file.
         EXPECT_EQ(read_file(log_path()), "cbDConfigPort 0 10 1\n");
         const fs::path side = side_file();
         EXPECT_EQ(read_file(side), "cbDConfigPort 0 10 1\ncbDBitOut 0 10 1 1\n");
         // Compared here and not through err, because the report names the side file, whose name
         // is known only after the run. For that the row sets err_in_check.
         EXPECT_EQ(read_file(root() / "err"),
                   report("process end", "cannot append to the log (BOARDSIM_LOG) " + log +
                                             ": another process has held it for more than "
                                             "2 s at the end of the process; this process's "
                                             "records go to " + side.string()));
       },
       -1, true},
      {"a log whose lock another process holds (stopped) during a long run",
       [&] { hold_log_lock(""); }, "config 0 10 1 pulses 120000 1 bit 0 10 2 1",
       {.variables = {log_on}}, nullptr, 0, ok(3), "",
       [&] {
         ::close(locker);
         // The lock was held for the whole run, so the log is as empty as hold_log_lock made it.
         EXPECT_EQ(read_file(log_path()), "");
         const fs::path side = side_file();
         const std::string text = read_file(side);
         EXPECT_TRUE(whole_records(text, is_log_record));
         // One config, two records for each of 120000 pulses and one bit call. Together they are
         // 4560040 bytes, more than the 4 MiB (4194304) at which the library stops waiting; fewer
         // than some 110000 pulses would not get there.
         EXPECT_EQ(lines(text).size(), 1U + 240000U + 1U);
         EXPECT_EQ(read_file(root() / "err"),
                   report("cbDBitOut", "cannot append to the log (BOARDSIM_LOG) " + log +
                                           ": another process has held it while 4 MiB of "
                                           "this process's records waited; this process's "
                                           "records go to " + side.string()));
       },
       -1, true},
      {"the state file is a symbolic link to nothing",
       [&] {
         // A link in the place of the state file whose target is missing. Opening it with O_CREAT
         // would make the target, so the check asks that nowhere still does not exist.
         fs::create_directories(state_folder());
         fs::create_symlink(root() / "nowhere", state_path());
       },
       "config 0 10 1 bit 0 10 1 1", {}, nullptr, 0, codes({code::state_file_unusable, 0}),
       report("cbDConfigPort", "cannot use state file: " + state_file +
                                   " is a symbolic link to a file that does not exist; "
                                   "levels are kept in this process only"),
       [&] { EXPECT_FALSE(fs::exists(root() / "nowhere")); }},
      {"the state file extended during a run",
       nullptr, "config 0 10 1 bit 0 10 2 1 await " + go + " bit 0 10 3 1 bit 0 10 2 0",
       {}, [&] { std::ofstream(state_path(), std::ios::app) << "xyz"; }, 0, ok(4),
       report("process end", "state file " + state_file +
                                 " was extended during the run to 11 bytes; its first 8 "
                                 "hold the levels this run left (00010000), and the next "
                                 "configuration replaces it all low"),
       state_is("00010000xyz")},
      {"a second process on a trace that is a FIFO",
       [&] {
         ::mkfifo(trace.c_str(), 0600);
         // The test stays the one reader for both processes. With it open, the second process is
         // refused because the trace is in use and not for want of a reader.
         reader = ::open(trace.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
       },
       "config 0 10 1 await " + go + " bit 0 10 1 1", {.variables = {trace_on}},
       [&] {
         EXPECT_EQ(second("config 0 10 1", {trace_on}),
                   codes({code::trace_unusable}) +
                       report("cbDConfigPort", "cannot open trace file " + trace +
                                                   ": it is in use by another process" +
                                                   traced_tail));
       },
       0, ok(2), "",
       [&] {
         // Room for 64 KiB, far more than the dump of one config and one bit call, so a single
         // read after the child's end takes all of it.
         std::string text(1 << 16, '\0');
         const ssize_t size = ::read(reader, text.data(), text.size());
         // Cut to what was read. A failed read leaves an empty text, which whole_records lets
         // pass, but the count of $enddefinitions below then fails.
         text.resize(size > 0 ? static_cast<std::size_t>(size) : 0);
         ::close(reader);
         EXPECT_TRUE(whole_records(text, is_trace_record));
         const auto all = lines(text);
         EXPECT_EQ(std::count(all.begin(), all.end(), "$enddefinitions $end"), 1);
       }},
  };
  for (const auto& c : cases) {
    // Each row starts from nothing. A state left behind would change the expected levels, since a
    // config does not always put them low.
    fs::remove_all(state_folder());
    for (const auto& entry : fs::directory_iterator(root())) {
      // The prefix without a dot takes the log and whatever stands beside it under its name, side
      // files included; side_file() would otherwise find the one of an earlier row.
      if (entry.path().filename().string().rfind("calls.log", 0) == 0) {
        fs::remove(entry.path());
      }
    }
    fs::remove(trace_path());
    // A symbolic link in one row; remove takes away the link and not the file it leads to.
    fs::remove(root() / "levels");
    fs::remove(root() / "stepcfg2.txt");
    run(c);
  }

  // Whole process groups killed at random moments of runs appending to one
  // log, round after round (the run waits at its end, so every round is
  // killed): each round's file may end in a cut record, which the next
  // round removes; a normal run then leaves it whole.
  fs::remove(log_path());
  // The seed differs from run to run, so the kills fall at new moments each time. The delay is
  // part of the name below, which SCOPED_TRACE prints with a failure.
  std::mt19937 random(std::random_device{}());
  for (int round = 0; round < 8; ++round) {
    const int delay_ms = std::uniform_int_distribution<int>(0, 30)(random);
    // There is no during step, so go is never written and the child waits at its await until the
    // kill ends it. That makes SIGKILL certain even when the 600002 calls were quick.
    run({"the process group killed after " + std::to_string(delay_ms) + " ms",
         nullptr, "config 0 10 1 pulses 300000 1 bit 0 10 7 1 await " + go,
         {.variables = {log_on}}, nullptr, -1, "", "",
         [&] {
           // A cut last record is allowed here, but the ended lines must all be records. The log
           // is not removed between the rounds, so a cut tail that the next child failed to take
           // away would show up as a bad line in the middle.
           EXPECT_TRUE(whole_records(read_file(log_path()), is_log_record, true));
         },
         delay_ms});
  }
  // One more appender after the last kill, this time ended normally, so the file must now be whole
  // to its last byte.
  run({"a normal run after the kills", nullptr, "config 0 10 1",
       {.variables = {log_on}}, nullptr, 0, ok(1), "",
       [&] {
         const std::string text = read_file(log_path());
         EXPECT_TRUE(whole_records(text, is_log_record));
         // The config line is 20 characters and a line end, 21 in all; it must stand at the very
         // end of the log.
         EXPECT_EQ(text.substr(text.size() - 21), "cbDConfigPort 0 10 1\n");
       }});
}

}  // namespace

namespace {

// Eight processes appending long runs to one FIFO that one reader empties
// in small pieces: each record arrives whole, none mixed with another's.
TEST_F(fault_table, ManyWritersOnOneFifoMixNoRecord) {
  const std::string log = log_path().string();
  ASSERT_EQ(::mkfifo(log.c_str(), 0600), 0);
  // The read end has to be open before the writers start, since they refuse a FIFO that nobody
  // reads. O_NONBLOCK also lets the loop below turn to the children when the pipe is empty.
  const int reader = ::open(log.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  constexpr int writer_count = 8;
  constexpr int pulses = 20000;
  std::vector<pid_t> writers;
  for (int i = 0; i < writer_count; ++i) {
    // Writer i pulses its own line i and has its own output files, while log and state are shared.
    // Eight writers fit the eight lines, 0 to 7, that is_log_record accepts.
    writers.push_back(fault_child::start(
        BOARD_DRIVER,
        {.args = {"config", "0", "10", "1", "pulses", std::to_string(pulses), std::to_string(i)},
         .variables = {{"BOARDSIM_DIR", state_folder().string()}, {"BOARDSIM_LOG", log}},
         .out_path = (root() / ("out" + std::to_string(i))).string(),
         .err_path = (root() / ("err" + std::to_string(i))).string()}));
  }
  std::string text;
  // Small pieces keep the pipe full and the writers waiting. A piece may end inside a record, so
  // the pieces are joined in text and judged at the end.
  char piece[512];
  int running = writer_count;
  // A bound for the whole test, so that a stuck writer makes it fail instead of hang.
  const auto give_up = std::chrono::steady_clock::now() + 60s;
  while (std::chrono::steady_clock::now() < give_up) {
    const ssize_t got = ::read(reader, piece, sizeof piece);
    if (got > 0) {
      text.append(piece, static_cast<std::size_t>(got));
      continue;
    }
    // Tested after a read that found nothing. The last writer was reaped in an earlier pass, so
    // whatever it wrote was in the pipe before this read; testing before the read could lose the
    // last records.
    if (running == 0) {
      break;  // every writer has ended and the pipe is empty
    }
    for (pid_t& writer : writers) {
      int status = 0;
      // WNOHANG returns at once for a writer that still runs. A reaped one is set to 0, so that
      // its id, which the system may give out again, is not waited for or killed later.
      if (writer > 0 && ::waitpid(writer, &status, WNOHANG) == writer) {
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        writer = 0;
        --running;
      }
    }
    std::this_thread::sleep_for(1ms);
  }
  ::close(reader);
  // Writers are left here only when the time ran out. A bound of 0 kills the whole group at the
  // first look and reaps the child.
  for (const pid_t writer : writers) {
    if (writer > 0) {
      fault_child::wait(writer, 0);
    }
  }
  EXPECT_EQ(running, 0);
  EXPECT_TRUE(whole_records(text, is_log_record));
  // One config and two records per pulse from each writer: 8 * (1 + 40000) = 320008 lines, so a
  // dropped record fails the test as a mixed one does.
  EXPECT_EQ(lines(text).size(), writer_count * (1U + 2U * pulses));
  for (int i = 0; i < writer_count; ++i) {
    EXPECT_EQ(read_file(root() / ("err" + std::to_string(i))), "");
  }
}

// Sets and, at the end of its scope, clears the append-only attribute of
// a file; made says whether the file system and the user allow it.
class append_only {
 public:
  explicit append_only(const fs::path& path)
      : fd_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
    // Each step needs the one before it, and && stops at the first that fails. made_ is thus true
    // only when the old flags are in flags_ and the new ones are set, which is what the destructor
    // relies on.
    made_ = fd_ >= 0 && ::ioctl(fd_, FS_IOC_GETFLAGS, &flags_) == 0 &&
            set(flags_ | FS_APPEND_FL);
  }
  // Not copyable, because two objects would restore the flags and close the same descriptor twice.
  append_only(const append_only&) = delete;
  append_only& operator=(const append_only&) = delete;
  ~append_only() {
    // flags_ still holds the flags as they were read, without FS_APPEND_FL. Restoring them matters
    // beyond this object: a file with the attribute cannot be deleted, so the test's folder could
    // not be cleared.
    if (made_) {
      set(flags_);
    }
    if (fd_ >= 0) {
      ::close(fd_);
    }
  }
  bool made() const { return made_; }

 private:
  bool set(int flags) { return ::ioctl(fd_, FS_IOC_SETFLAGS, &flags) == 0; }
  int fd_;
  int flags_ = 0;
  bool made_ = false;
};

// A log that cannot be cut (append-only): a cut last record, one left by a
// kill or by a write failing partway, is ended by a line end before the
// next record, never glued to it.
TEST_F(fault_table, ACutRecordThatCannotBeCutAwayIsEndedNotGluedTo) {
  const std::string log = log_path().string();
  // Written before the attribute is set, since an append-only file can no longer be truncated or
  // rewritten from its start.
  write_file(log_path(), "cbDConfigPort 0 10 1\ncbDBitOut 0 1");
  const append_only attribute(log_path());
  // Setting the attribute takes privileges and a file system that knows it; without them there is
  // nothing to test, so the test is skipped and not failed.
  if (!attribute.made()) {
    GTEST_SKIP() << "this user or file system cannot make a file append-only";
  }
  const std::pair<std::string, std::string> log_on{"BOARDSIM_LOG", log};
  // The three runs below share one log, which run() does not clear. This one finds the cut
  // "cbDBitOut 0 1", and the expected text has it ended on its own line, ahead of the two new
  // records.
  run({"a record cut by a kill", nullptr, "config 0 10 1 bit 0 10 4 1",
       {.variables = {log_on}}, nullptr, 0, "0\n0\n", "",
       [&] {
         EXPECT_EQ(read_file(log_path()),
                   "cbDConfigPort 0 10 1\ncbDBitOut 0 1\ncbDConfigPort 0 10 1\n"
                   "cbDBitOut 0 10 4 1\n");
       }});
  // The length of this text, 75 bytes, marks where the records of the next two runs begin.
  const std::string before = read_file(log_path());
  run({"a write failing partway", nullptr, "config 0 10 1 pulses 20000 1",
       {.variables = {log_on}, .file_size_limit = 30000, .file_size_signal_ignored = false},
       nullptr, 0, "0\n0\n",
       report("cbDConfigPort", "cannot make the journal of the log (BOARDSIM_LOG) " + log +
                                   ": " + no_journal_under_limit) +
           report("cbDBitOut", "cannot write the log (BOARDSIM_LOG) " + log +
                                   ": File too large (and it cannot be cut back: its last "
                                   "record may stand cut); later records are dropped"),
       [&] { EXPECT_NE(read_file(log_path()).back(), '\n'); }});
  run({"the next appender", nullptr, "config 0 10 1", {.variables = {log_on}}, nullptr, 0,
       "0\n", "",
       [&] {
         // Records only, but for the cut one, which stands on a line of its
         // own before the new run's record.
         const auto all = lines(read_file(log_path()).substr(before.size()));
         // The cut record is looked up as the last but one, so the list must be long enough: at
         // least the failed run's config line, its cut record and the new config line.
         ASSERT_GE(all.size(), 3U);
         EXPECT_EQ(all.back(), "cbDConfigPort 0 10 1");
         const std::string& cut = all[all.size() - 2];
         EXPECT_FALSE(is_log_record(cut));
         // The cut piece must be the beginning of a pulse record. Being no full record it lacks at
         // least the level at the end, so comparing with the low form fits a high one too.
         EXPECT_EQ(std::string("cbDBitOut 0 10 1 0").substr(0, cut.size()), cut);
         // All lines but the cut one are records, so neither the one before it nor the one after
         // it was damaged.
         EXPECT_EQ(std::count_if(all.begin(), all.end(), is_log_record), all.size() - 1);
       }});
}

}  // namespace
