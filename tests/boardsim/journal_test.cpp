// The records of a killed process: kept in its journal, read by pathreplay
// after the file's own lines, and folded into the log by the next program
// that appends to it, each record exactly once.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <random>
#include <thread>
#include <vector>

#include "board_test.h"
#include "journal_format.h"

namespace {

class journal : public board_test {
 protected:
  fs::path trace_path() const { return root() / "calls.vcd"; }

  // pathreplay's report on file.
  std::string replay(const fs::path& file) const {
    const fs::path calibration = root() / "calibration.txt";
    write_file(calibration, "400 5.0 1\n400 5.0 0\n");
    const auto r = process_runner::run(PATHREPLAY, {"--config", calibration.string(), file.string()});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    return r.out;
  }

  std::vector<fs::path> journals() const {
    std::vector<fs::path> found;
    for (const auto& entry : fs::directory_iterator(root())) {
      if (entry.path().extension() == ".journal") {
        found.push_back(entry.path());
      }
    }
    return found;
  }

  // And the levels: every run starts all low.
  void remove_records() const {
    fs::remove_all(state_folder());
    fs::remove(log_path());
    fs::remove(trace_path());
    for (const fs::path& path : journals()) {
      fs::remove(path);
    }
  }

  // A journal as a killed process leaves it, for the file at of.
  void write_journal(const fs::path& path, const fs::path& of, const std::string& records,
                     bool marked, std::uint64_t appending_from) const {
    struct stat info {};
    ASSERT_EQ(::stat(of.c_str(), &info), 0);
    boardsim::journal_header header{};
    std::memcpy(header.magic, boardsim::journal_magic, sizeof header.magic);
    header.device = info.st_dev;
    header.index = info.st_ino;
    header.appending_from = appending_from;
    header.status = records.size() | (marked ? boardsim::journal_appending : 0);
    std::string bytes(boardsim::journal_records_at + boardsim::journal_records_size, '\0');
    std::memcpy(bytes.data(), &header, sizeof header);
    bytes.replace(boardsim::journal_records_at, records.size(), records);
    write_file(path, bytes);
  }
};

// The records of "config 0 10 1 pulses COUNT 0", up to its call n.
std::string first_calls(int n) {
  std::string text = "cbDConfigPort 0 10 1\n";
  for (int call = 2; call <= n; ++call) {
    text += call % 2 == 0 ? "cbDBitOut 0 10 0 1\n" : "cbDBitOut 0 10 0 0\n";
  }
  return text;
}

std::string count_line(const std::string& report, const std::string& start) {
  const std::size_t at = report.find(start);
  return at == std::string::npos ? "" : report.substr(at, report.find('\n', at) - at);
}

TEST_F(journal, AProgramKilledAfterItsCallNLeavesExactlyItsFirstNCalls) {
  // Each log line of a write is 19 bytes: 64 KiB hold some 3450 of them,
  // the buffer is appended before it overflows.
  for (const int n : {1, 2, 777, 3440, 3449, 3450, 3460, 9001}) {
    SCOPED_TRACE("kill:" + std::to_string(n));
    remove_records();
    const auto killed =
        drive("config 0 10 1 pulses 6000 0",
              {{"BOARDSIM_LOG", log_path().string()}, {"BOARDSIM_VCD", trace_path().string()},
               {"BOARDSIM_FAULT", "kill:" + std::to_string(n)}});
    ASSERT_EQ(killed.signal, SIGKILL);
    const std::string log_report = replay(log_path());
    EXPECT_EQ(count_line(log_report, "Board call log"),
              "Board call log " + log_path().string() + ": " + std::to_string(n) + " lines, " +
                  std::to_string(n - 1) + " writes to the port");
    EXPECT_NE(log_report.find("Read after its lines: the records that a killed run left in 1 "
                              "journal beside it"),
              std::string::npos);
    const std::string trace_report = replay(trace_path());
    EXPECT_NE(trace_report.find(" " + std::to_string(n - 1) + " level changes of the port"),
              std::string::npos)
        << trace_report;

    const auto next = drive("config 0 10 1", with_log());
    ASSERT_EQ(next.exit_code, 0);
    EXPECT_EQ(next.err, "");
    EXPECT_EQ(read_file(log_path()), first_calls(n) + "cbDConfigPort 0 10 1\n");
    // The log's journals folded, the trace's left for the next trace.
    EXPECT_EQ(journals().size(), 1U);
  }
}

TEST_F(journal, RecordsWaitingForAnotherProcessToLetGoOfTheLogOutliveAKill) {
  write_file(log_path(), "");
  const int held = ::open(log_path().c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);  // as an appender stopped in its turn
  // Some 9 of the 64 KiB buffers wait, far short of the side file's 4 MiB.
  const auto killed = drive("config 0 10 1 pulses 20000 0",
                            {{"BOARDSIM_LOG", log_path().string()}, {"BOARDSIM_FAULT", "kill:30001"}});
  ::close(held);
  ASSERT_EQ(killed.signal, SIGKILL);
  EXPECT_EQ(killed.err, "");
  EXPECT_EQ(read_file(log_path()), "");
  ASSERT_EQ(drive("config 0 10 1", with_log()).exit_code, 0);
  EXPECT_EQ(read_file(log_path()), first_calls(30001) + "cbDConfigPort 0 10 1\n");
}

TEST_F(journal, AJournalThatCannotBeBesideTheLogIsFoldedFromTheStateFolder) {
  // Too long a name for a dot and a process id after it.
  const fs::path log = root() / std::string(254, 'a');
  const auto killed = drive("config 0 10 1 pulses 100 0",
                            {{"BOARDSIM_LOG", log.string()}, {"BOARDSIM_FAULT", "kill:150"}});
  ASSERT_EQ(killed.signal, SIGKILL);
  EXPECT_EQ(killed.err, "");
  std::vector<fs::path> kept;
  for (const auto& entry : fs::directory_iterator(state_folder())) {
    if (entry.path().extension() == ".journal") {
      kept.push_back(entry.path());
    }
  }
  ASSERT_EQ(kept.size(), 1U);
  EXPECT_EQ(kept[0].filename().string().rfind("log.", 0), 0U);
  ASSERT_EQ(drive("config 0 10 1", {{"BOARDSIM_LOG", log.string()}}).exit_code, 0);
  EXPECT_EQ(read_file(log), first_calls(150) + "cbDConfigPort 0 10 1\n");
  EXPECT_FALSE(fs::exists(kept[0]));
}

TEST_F(journal, ANormalEndLeavesNoJournal) {
  const auto r = drive("config 0 10 1 pulses 5000 0",
                       {{"BOARDSIM_LOG", log_path().string()},
                        {"BOARDSIM_VCD", trace_path().string()}});
  ASSERT_EQ(r.exit_code, 0);
  EXPECT_EQ(read_file(log_path()), first_calls(10001));
  EXPECT_TRUE(journals().empty());
}

TEST_F(journal, AProgramKilledFromOutsideLeavesALogEndingAtTheStateFilesLevels) {
  std::mt19937 random(std::random_device{}());
  std::uniform_int_distribution<int> milliseconds(20, 400);
  for (int round = 0; round < 4; ++round) {
    const int delay = milliseconds(random);
    SCOPED_TRACE("killed after " + std::to_string(delay) + " ms");
    remove_records();
    const fs::path go = root() / "go";
    fs::remove(go);
    fs::remove(root() / "go.ready");
    // Each call lasts 50 us more, spun after it has acted and been logged,
    // as on a real board: a kill lands almost always between calls.
    auto child = start_driver("config 0 10 1 bit 0 10 2 1 await " + go.string() +
                                  " pulses 1000000 0 pulses 1000000 3",
                              {{"BOARDSIM_LOG", log_path().string()},
                               {"BOARDSIM_CALL_US", "50"}});
    // Killed while it pulses, however slowly it started.
    for (int i = 0; i < 20000 && !fs::exists(root() / "go.ready"); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    write_file(go, "");
    std::this_thread::sleep_for(std::chrono::milliseconds(delay));
    child.signal(SIGKILL);
    ASSERT_EQ(child.finish().signal, SIGKILL);

    EXPECT_NE(replay(log_path()).find("Ends early at"), std::string::npos);
    const std::string levels = state();
    ASSERT_EQ(drive("config 0 10 1", with_log()).exit_code, 0);
    std::string logged = "00000000";
    for (const std::string& line : lines(read_file(log_path()))) {
      if (line.starts_with("cbDBitOut 0 10 ")) {
        logged[static_cast<std::size_t>(line[15] - '0')] = line[17];
      }
    }
    EXPECT_EQ(logged, levels);
  }
}

TEST_F(journal, AJournalIsFoldedOnceWhereverTheKillCutItsAppend) {
  const std::string earlier = "cbErrHandling 3 0\n";
  const std::string records = first_calls(5);
  const std::string next_run = "cbDConfigPort 0 10 1\n";
  struct fold_case {
    const char* name;
    std::string log;  // as the kill left it
    bool marked;
    bool own;  // the journal names this log
    std::string folded;
  };
  const std::vector<fold_case> cases{
      {"killed between appends", earlier, false, true, earlier + records + next_run},
      {"killed in the middle of a record of its append", earlier + records.substr(0, 30), true,
       true, earlier + records + next_run},
      {"killed after its append, before unmarking", earlier + records, true, true,
       earlier + records + next_run},
      {"killed before its append wrote anything", earlier, true, true,
       earlier + records + next_run},
      {"a journal of another file", earlier, false, false, earlier + next_run},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    remove_records();
    write_file(log_path(), c.log);
    const fs::path other = root() / "other.log";
    write_file(other, "");
    const fs::path journal_file = log_path().string() + ".99999.journal";
    write_journal(journal_file, c.own ? log_path() : other, records, c.marked, earlier.size());
    if (c.own) {
      // pathreplay reads what the fold will make of it.
      const int lines_read = static_cast<int>(lines(c.folded).size()) - 1;
      EXPECT_NE(replay(log_path()).find(": " + std::to_string(lines_read) + " lines,"),
                std::string::npos);
    }
    const auto r = drive("config 0 10 1", with_log());
    ASSERT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(read_file(log_path()), c.folded);
    EXPECT_EQ(fs::exists(journal_file), !c.own);
  }
}

}  // namespace
