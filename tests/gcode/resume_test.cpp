// A G-code run's resumption in-process: the record's text, the file written
// whole or not at all, the mapped slots, and the walk on the table taken up
// again from the place it kept, after stops and after deaths at any write.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdint>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "file_replace.h"
#include "gcode_path.h"
#include "gcode_reader.h"
#include "gcode_resume.h"
#include "gcode_table_output.h"
#include "pulse_slots.h"
#include "resume_record.h"
#include "stop_request.h"

namespace fs = std::filesystem;

namespace {

std::string temporary(const std::string& name) {
  return (fs::temp_directory_path() /
          ("steptable-resume-" + std::to_string(::getpid()) + "-" + name))
      .string();
}

std::string contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

resume_record awkward_record() {
  resume_record record;
  record.stopped = true;
  record.program = "/tmp/a folder/part = 1 (ü).nc";
  record.digest = add_bytes({}, "G1 X1\n");
  record.calibration = {{400, 0.1 + 0.2, 1}, {-7, 1e-300, 0}};
  record.settings.lift = true;
  record.settings.lift_down_settle = 0.1 + 0.2;
  record.settings.acceleration_x = 1234.5;
  record.delay = -3;
  record.optional_stops = true;
  record.from_line = 17;
  record.run = 0xfedcba9876543210U;
  record.boot = 1799215200;
  record.at = {12, 3, {57, true}};
  record.tool_down = true;
  record.where = "stopped at line 9";
  return record;
}

}  // namespace

TEST(ResumeRecord, ItsTextReadsBackEqualAndATextCutShortAnywhereIsRefused) {
  const resume_record record = awkward_record();
  const std::string text = resume_record_text(record);
  const resume_record_reading reading = read_resume_record_text(text, "r");
  ASSERT_EQ(reading.problem, "");
  resume_record read = reading.record;
  read.where = record.where;  // a comment for the operator, not read back
  EXPECT_EQ(resume_record_text(read), text);
  EXPECT_EQ(reading.record.calibration.x.mm, 0.1 + 0.2);
  EXPECT_EQ(reading.record.settings, record.settings);
  EXPECT_EQ(reading.record.at, record.at);
  EXPECT_EQ(reading.record.program, record.program);
  EXPECT_EQ(reading.record.boot, record.boot);
  for (std::size_t cut = 0; cut < text.size(); ++cut) {
    EXPECT_NE(read_resume_record_text(text.substr(0, cut), "r").problem, "") << cut;
  }
  // A line missing, or twice.
  const std::size_t move = text.find("move = ");
  const std::size_t end = text.find('\n', move) + 1;
  EXPECT_NE(read_resume_record_text(text.substr(0, move) + text.substr(end), "r").problem, "");
  EXPECT_NE(read_resume_record_text(text.substr(0, end) + text.substr(move), "r").problem, "");
}

// A program's path is the operator's: whatever bytes it holds, the record
// gives it back as it was, and a name cannot add a line to the record.
TEST(ResumeRecord, AProgramPathWithLineEndsQuotesOrControlsReadsBackAsItWas) {
  for (const std::string& path :
       {std::string("/tmp/a\nmove = 3.nc"), std::string("/tmp/cr at the end\r"),
        std::string("\"quoted\" and \\ back\\slash\\"), std::string("tab\tbell\a\x7f"),
        std::string("plain \" quote inside")}) {
    SCOPED_TRACE(path);
    resume_record record = awkward_record();
    record.program = path;
    const std::string text = resume_record_text(record);
    const resume_record_reading reading = read_resume_record_text(text, "r");
    ASSERT_EQ(reading.problem, "");
    EXPECT_EQ(reading.record.program, path);
    const std::string plain = resume_record_text(awkward_record());
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'),
              std::count(plain.begin(), plain.end(), '\n'));
  }
  // A quoted value that does not close, or holds a bad escape, is refused.
  const std::string text = resume_record_text(awkward_record());
  const std::size_t start = text.find("program = ") + 10;
  const std::size_t end = text.find('\n', start);
  for (const char* value : {"\"open", "\"bad \\q escape\"", "\"bad \\xZZ\"", "\"a\"b\""}) {
    SCOPED_TRACE(value);
    EXPECT_NE(read_resume_record_text(text.substr(0, start) + value + text.substr(end), "r").problem,
              "");
  }
}

// A process that dies after the new file is whole, right before the rename,
// leaves the old file; a next write replaces it whole.
TEST(ResumeRecord, AWriterKilledBeforeItsRenameLeavesTheOldFile) {
  const std::string path = temporary("whole");
  ASSERT_TRUE(replace_file_whole(path, "old record\n"));
  const pid_t child = fork();
  ASSERT_NE(child, -1);
  if (child == 0) {
    replace_file_whole(path, std::string(100000, 'n'), [] { std::raise(SIGKILL); });
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(contents(path), "old record\n");
  ASSERT_TRUE(replace_file_whole(path, "new record\n"));
  EXPECT_EQ(contents(path), "new record\n");
  EXPECT_FALSE(fs::exists(path + ".new"));
  // A link left under the new file's name (to another's file, or to none)
  // is replaced by the writer's own file, never written through.
  const std::string other = temporary("other");
  std::ofstream(other, std::ios::binary) << "another's file\n";
  for (const std::string& target : {other, temporary("nowhere")}) {
    SCOPED_TRACE(target);
    fs::create_symlink(target, path + ".new");
    ASSERT_TRUE(replace_file_whole(path, "newer record\n"));
    EXPECT_EQ(contents(path), "newer record\n");
    EXPECT_FALSE(fs::is_symlink(path));
  }
  EXPECT_EQ(contents(other), "another's file\n");
  EXPECT_FALSE(fs::exists(temporary("nowhere")));
  fs::remove(other);
  fs::remove(path);
}

TEST(PulseSlots, TheNewestWholeSlotOfTheRunIsRead) {
  const std::string path = temporary("slots");
  {
    pulse_slots slots = pulse_slots::open(path, 77, {});
    ASSERT_TRUE(slots.is_open());
    slots.store({{1, 2, {3, true}}, false, false});
    slots.pulse_begins();
    EXPECT_EQ(read_pulse_slots(path, 77), (slot_point{{1, 2, {3, true}}, true, false}));
    slots.store({{1, 2, {4, false}}, false, true});
  }
  EXPECT_EQ(read_pulse_slots(path, 77), (slot_point{{1, 2, {4, false}}, false, true}));
  EXPECT_EQ(read_pulse_slots(path, 78), std::nullopt) << "another run's slots";
  // The newest slot torn (a word of it changed): the one before counts.
  std::string bytes = contents(path);
  ASSERT_EQ(bytes.size(), pulse_slot_layout::file_bytes);
  for (const std::size_t half : {std::size_t{0}, bytes.size() / 2}) {
    std::string torn = bytes;
    torn[half + 8 * pulse_slot_layout::iteration] ^= 1;
    std::ofstream(path, std::ios::binary) << torn;
    const auto read = read_pulse_slots(path, 77);
    ASSERT_TRUE(read.has_value());
    EXPECT_NE(read->at.within.iteration, 4 ^ 1);
  }
  fs::remove(path);
}

namespace {

// The board as the walk sees it: the pulses as 'x'/'X' (X_DIR low, high)
// and 'y'/'Y', and a death (an exception) or a stop request right after
// the chosen write of a step line.
struct dying_board {
  static constexpr bool on_the_table = false;
  struct death {};

  std::string pulses;
  int level[8] = {};
  std::int64_t step_writes = 0;
  std::int64_t die_after = -1;   // the step write (from 1) after which the process dies
  std::int64_t stop_after = -1;  // ... after which the operator stops

  void bit_out(stepper_port::line line, int value) {
    const bool step = line == stepper_port::X_STEP || line == stepper_port::Y_STEP;
    if (step && value == 1 && level[line] == 0) {
      const bool x = line == stepper_port::X_STEP;
      pulses += static_cast<char>((x ? 'x' : 'y') - (level[x ? 1 : 4] == 1 ? 32 : 0));
    }
    level[line] = value;
    if (step && ++step_writes == die_after) {
      throw death{};
    }
    if (step && step_writes == stop_after) {
      request_stop();
    }
  }
  void segment_begins() {}
  void pace(double&, std::int32_t) {}
  void dwell(double) {}
};

const char* const walked_program =
    "G1 X0.07 Y0.03\nG2 X0.03 Y0.07 R0.05\nG4 P1\nG0 X-0.04 Y0.01\nG3 X0 Y-0.03 I0.02 J-0.02\n";

motion_state table_motion() {
  motion_state motion;
  motion.kx = 200.0;
  motion.ky = 300.0;
  motion.dir_x = 0;
  motion.dir_y = 1;
  return motion;
}

// One run on the table from a place, through the slots in `path`, to its
// end or to the board's death or stop; the place the slots then hold.
struct table_run {
  std::string pulses;
  bool died = false;
  bool stopped = false;
};
table_run walk_from(const gcode_program& program, const slot_point& from, const std::string& path,
                    std::int64_t die_after, std::int64_t stop_after) {
  clear_stop_request();
  motion_state motion = table_motion();
  const walk_place place = place_at(program, motion.kx, motion.ky, from.at);
  EXPECT_TRUE(place.valid);
  gcode_walk_state walk = place.walk;
  motion.pos_x = static_cast<double>(place.tool.x);
  motion.pos_y = static_cast<double>(place.tool.y);
  pulse_slots slots = pulse_slots::open(path, 5, {from.at, false, false});
  dying_board board;
  board.die_after = die_after;
  board.stop_after = stop_after;
  gcode_table_output<dying_board> table{board, &slots, {from.at, false, false}};
  table_run run;
  try {
    gcode_walk_through(table, program, walk, motion);
    run.stopped = walk.stopped;
    if (walk.stopped) {  // the record's place and the slots' are where the tool stands
      const walk_point at{walk.next, walk.chord, walk.within};
      EXPECT_EQ(place_at(program, motion.kx, motion.ky, at).tool, tracked_whole_steps(motion));
      const walk_place slot =
          place_at(program, motion.kx, motion.ky, read_pulse_slots(path, 5)->at);
      EXPECT_EQ(slot.tool, tracked_whole_steps(motion));
    }
  } catch (const dying_board::death&) {
    run.died = true;
  }
  run.pulses = board.pulses;
  clear_stop_request();
  return run;
}

}  // namespace

// Deaths right after a step line's rise (within the pulse) and right after
// its fall, by turns and at every distance, and stops: each run taken up
// from the slots it left makes, with the others, the whole walk's pulses,
// but for one pulse made again after each death within a pulse, which the
// slots tell.
TEST(TableWalk, TakenUpFromItsSlotsAfterDeathsAndStopsItMakesTheWholeWalksPulses) {
  gcode_reading reading = read_gcode_text(walked_program, "p.nc");
  ASSERT_EQ(reading.error, "");
  const gcode_program program = std::move(reading.program);
  const std::string path = temporary("walk-slots");
  const std::string whole = walk_from(program, {}, path, -1, -1).pulses;
  ASSERT_GT(whole.size(), 60U);
  for (int pattern = 0; pattern < 3; ++pattern) {
    SCOPED_TRACE(pattern);
    std::string made;
    slot_point from;
    for (int run = 0; run < 400; ++run) {
      // A rise is an odd step write, a fall an even one.
      const std::int64_t writes = 1 + (run * 7 + pattern) % 9;
      const bool stop = run % 5 == 4;
      const table_run part = walk_from(program, from, path, stop ? -1 : writes, stop ? writes : -1);
      const std::optional<slot_point> left = read_pulse_slots(path, 5);
      ASSERT_TRUE(left.has_value());
      std::string pulses = part.pulses;
      if (!made.empty() && from.under_way) {
        ASSERT_FALSE(pulses.empty());
        EXPECT_EQ(pulses.front(), made.back()) << "the pulse under way is made again";
        pulses.erase(0, 1);
      }
      made += pulses;
      EXPECT_EQ(left->under_way, part.died && writes % 2 == 1)
          << "under way: died within the pulse";
      if (!part.died && !part.stopped) {
        break;
      }
      from = *left;
    }
    EXPECT_EQ(made, whole);
  }
  fs::remove(path);
}
