// Reading steptable.toml: good files, each kind of refusal with its line,
// and files that are missing or not regular.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "settings_file.h"

namespace {

// Passes TOML text to read_settings_text, and files to read_settings_file, then checks the
// settings or the problem that comes back. A good reading is one whose problem is empty; a refusal
// is matched on its message. The text cases hand over "steptable.toml" merely as the name to
// appear in messages, while the SettingsFolder fixture gives the file cases paths of their own.
// Rows are independent of one another, as each starts again from default settings.
struct good_file {
  const char* text;
  std::function<void(table_settings&)> expected_change;  // from the defaults
};

TEST(SettingsFile, GoodFilesSetWhatTheySayAndLeaveTheRest) {
  const good_file cases[] = {
      {"", [](table_settings&) {}},
      {"# only a comment\n\n", [](table_settings&) {}},
      // Letters beyond ASCII in comments, wherever they stand.
      {"# Verz\xc3\xb6gerung\nlift = true # \xc3\xa9\n", [](table_settings& s) { s.lift = true; }},
      {"lift = true\nlift_down_settle = 0.03\n",
       [](table_settings& s) {
         s.lift = true;
         s.lift_down_settle = 0.03;
       }},
      // An integer where a number is expected.
      {"max_speed_x = 80\nfeed = 600", [](table_settings& s) {
         // 80 and 600 are TOML integers, which the reader has to accept for settings held as
         // floating-point numbers. The text also ends without a newline, so the last line must
         // count even then.
         s.max_speed_x = 80;
         s.feed = 600;
       }},
      {"acceleration_x = \"unset\"", [](table_settings&) {}},
      {"lift_up_settle = 0\njunction_deviation = 0\nboard_call_time = 0",
       [](table_settings& s) {
         // The text sets board_call_time to 0 as well, yet nothing here does: the row relies on 0
         // being its default and needs a third line if that changes.
         s.lift_up_settle = 0;
         s.junction_deviation = 0;
       }},
      // Every setting, each to a value of its own, by name.
      {"lift = true\nlift_down_settle = 0.5\nlift_up_settle = 0.25\n"
       "max_speed_x = 11\nmax_speed_y = 12\nacceleration_x = 13\nacceleration_y = 14\n"
       "junction_deviation = 0.02\nrapid_speed = 15\nfeed = 16\nboard_call_time = 17.5\n",
       [](table_settings& s) {
         // The numbers differ from each other so that a mix-up shows: if max_speed_x were stored
         // in max_speed_y, 11 would turn up where 12 is expected.
         s.lift = true;
         s.lift_down_settle = 0.5;
         s.lift_up_settle = 0.25;
         s.max_speed_x = 11;
         s.max_speed_y = 12;
         s.acceleration_x = 13;
         s.acceleration_y = 14;
         s.junction_deviation = 0.02;
         s.rapid_speed = 15;
         s.feed = 16;
         s.board_call_time = 17.5;
       }},
  };
  for (const good_file& c : cases) {
    // The rows share the same EXPECT lines, so the text is what tells which row failed.
    SCOPED_TRACE(c.text);
    table_settings expected;
    c.expected_change(expected);
    const settings_reading reading = read_settings_text(c.text, "steptable.toml");
    EXPECT_EQ(reading.problem, "");
    // Comparing whole structs also catches a setting the text never mentions but the reader
    // changed.
    EXPECT_TRUE(reading.settings == expected);
  }
}

// The message is the complete problem in the first test that uses it. The two later ones hold just
// its beginning: one appends a common tail, the other compares the prefix.
struct bad_file {
  const char* text;
  const char* message;
};

// A key close to a known one earns a suggestion, as with two swapped letters or hyphens for
// underscores; colour is close to none and gets the plain message.
TEST(SettingsFile, BadSettingsAreRefusedNamingTheFileTheLineAndTheSetting) {
  // The ranges come in two kinds. Settle times include 0, while speeds must be above it, so 0 is
  // refused for max_speed_y though a good row accepts it for lift_up_settle. TOML counts nan and
  // inf as numbers, so they pass the type check and the range check must stop them; nan compares
  // false with everything, so testing for "too low or too high" alone would let it through.
  const bad_file cases[] = {
      {"lift_dwon_settle = 0.1", "steptable.toml:1: unknown setting lift_dwon_settle "
                                 "(did you mean lift_down_settle?)"},
      {"\nmax-speed-x = 10", "steptable.toml:2: unknown setting max-speed-x "
                             "(did you mean max_speed_x?)"},
      {"\n\ncolour = \"red\"", "steptable.toml:3: unknown setting colour"},
      {"lift_up_settle = \"fast\"",
       "steptable.toml:1: lift_up_settle must be a number (s), not a string"},
      {"max_speed_y = true", "steptable.toml:1: max_speed_y must be a number (mm/s), not true or false"},
      {"lift = 1", "steptable.toml:1: lift must be true or false, not an integer"},
      {"lift = \"yes\"", "steptable.toml:1: lift must be true or false, not a string"},
      {"feed = [1, 2]", "steptable.toml:1: feed must be a number (mm/min), not an array"},
      {"[lift]\n", "steptable.toml:1: lift must be true or false, not a table"},
      {"acceleration_x = \"none\"",
       "steptable.toml:1: acceleration_x must be a number (mm/s^2) or \"unset\", not a string"},
      {"lift_down_settle = -0.1",
       "steptable.toml:1: lift_down_settle must be from 0 to 10 s, not -0.1"},
      {"lift_up_settle = 3600", "steptable.toml:1: lift_up_settle must be from 0 to 10 s, not 3600"},
      {"max_speed_y = 0",
       "steptable.toml:1: max_speed_y must be above 0 and at most 2000 mm/s, not 0"},
      {"feed = nan", "steptable.toml:1: feed must be above 0 and at most 120000 mm/min, not nan"},
      {"junction_deviation = inf",
       "steptable.toml:1: junction_deviation must be from 0 to 5 mm, not inf"},
      {"rapid_speed = -inf",
       "steptable.toml:1: rapid_speed must be above 0 and at most 2000 mm/s, not -inf"},
      {"acceleration_y = 1e9",
       "steptable.toml:1: acceleration_y must be above 0 and at most 100000 mm/s^2, not 1000000000"},
      {"board_call_time = 2000000",
       "steptable.toml:1: board_call_time must be from 0 to 1000000 us, not 2000000"},
      // Of two bad lines, the first in the file is named, whatever the
      // order of their names.
      {"max_speed_x = -1\nacceleration_y = 0",
       "steptable.toml:1: max_speed_x must be above 0 and at most 2000 mm/s, not -1"},
      {"lift = true\n\nzebra = 1\nacceleration_x = 0", "steptable.toml:3: unknown setting zebra"},
  };
  for (const bad_file& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(read_settings_text(c.text, "steptable.toml").problem, c.message);
  }
}

TEST(SettingsFile, ACharacterBeyondAsciiOutsideCommentsAndStringsIsNamedByItsLine) {
  const std::string beyond =
      ": a character beyond ASCII outside a comment or a string (the settings' names and values "
      "are plain ASCII)";
  const bad_file cases[] = {
      {"\xcf\x84 = 1", "steptable.toml:1"},
      {"lift = true\nlift = \xc3\xa9", "steptable.toml:2"},
      {"[\xc3\xa9]", "steptable.toml:1"},
      {"feed = 600\xc3\xa9", "steptable.toml:1"},
      // After strings that hold a '#', a quote escaped or several lines.
      {"a = \"\\\"#\"\nb\xc3\xa9 = 1", "steptable.toml:2"},
      {"a = '''x\n\xc3\xa9'''\nb\xc3\xa9 = 1", "steptable.toml:3"},
  };
  for (const bad_file& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(read_settings_text(c.text, "steptable.toml").problem, c.message + beyond);
  }
  // Within a string it is the string's own problem.
  EXPECT_EQ(read_settings_text("\"\xc3\xa9\" = 1", "steptable.toml").problem,
            "steptable.toml:1: unknown setting \xc3\xa9");
}

TEST(SettingsFile, BadTomlIsRefusedAtItsLineAndColumn) {
  // Just the third row pins the column: rapid_speed takes columns 1 to 11 and the space 12, so the
  // unexpected 4 stands at 13.
  const bad_file cases[] = {
      {"lift = tru", "steptable.toml:1:"},
      {"lift = true\nlift = false", "steptable.toml:2:"},
      {"feed = 600\nrapid_speed 40", "steptable.toml:2:13:"},
      {"feed = 600\n\"lift_up_settle = 0.1", "steptable.toml:2:"},
  };
  for (const bad_file& c : cases) {
    SCOPED_TRACE(c.text);
    const std::string problem = read_settings_text(c.text, "steptable.toml").problem;
    // The wording after the position is left open, so just the prefix is compared. substr shortens
    // itself when the problem is shorter than the prefix, so an empty problem fails here without
    // throwing.
    EXPECT_EQ(problem.substr(0, std::string(c.message).size()), c.message) << problem;
    // For "steptable.toml:2:13:", 20 characters long, the problem needs at least 23, so a bare
    // position does not pass.
    EXPECT_GT(problem.size(), std::string(c.message).size() + 2) << "no description";
  }
}

// Each test in a folder of its own.
class SettingsFolder : public testing::Test {
 protected:
  // The process id and the test's name keep test processes running side by side out of each
  // other's folder.
  void SetUp() override {
    folder_ = std::filesystem::temp_directory_path() /
              ("settings_test_" + std::to_string(::getpid()) + "_" +
               testing::UnitTest::GetInstance()->current_test_info()->name());
    // A run that was cut short may have left a folder of this name; remove_all does not mind if
    // there is none.
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_);
  }
  void TearDown() override { std::filesystem::remove_all(folder_); }
  std::string path(const char* name) const { return (folder_ / name).string(); }

  std::filesystem::path folder_;
};

// Having no settings file is a normal case, not a refusal.
TEST_F(SettingsFolder, AMissingFileGivesTheDefaults) {
  const settings_reading reading = read_settings_file(path("steptable.toml").c_str());
  EXPECT_EQ(reading.problem, "");
  EXPECT_TRUE(reading.settings == table_settings{});
}

TEST_F(SettingsFolder, AFileIsReadAndItsProblemsNameItsPath) {
  const std::string file = path("steptable.toml");
  // The unnamed stream is destroyed at the end of the statement, which flushes and closes the file
  // before it is read.
  std::ofstream(file) << "lift = true\nlift_down_settle = 0.04\n";
  const settings_reading good = read_settings_file(file.c_str());
  EXPECT_EQ(good.problem, "");
  EXPECT_TRUE(good.settings.lift);
  EXPECT_EQ(good.settings.lift_down_settle, 0.04);

  // Opening for output empties the file first, so none of the good text remains.
  std::ofstream(file) << "lift = true\nlift_down_settle = -1\n";
  EXPECT_EQ(read_settings_file(file.c_str()).problem,
            file + ":2: lift_down_settle must be from 0 to 10 s, not -1");
}

TEST_F(SettingsFolder, WhatIsNotARegularFileIsRefusedWithoutWaiting) {
  const std::string folder = path("a_folder");
  std::filesystem::create_directory(folder);
  // A FIFO with no writer: opening it to read would wait for one.
  const std::string fifo = path("a_fifo");
  // Asserted, because without the FIFO the path would be a missing file, which is accepted with
  // the defaults.
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string& name : {folder, fifo}) {
    EXPECT_EQ(read_settings_file(name.c_str()).problem, name + ": not a regular file");
  }
}

}  // namespace
