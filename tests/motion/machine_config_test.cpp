// Reading the calibration file: its fields, its faults and their messages.
#include "machine_config.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>

#include "config_text_fault.h"
#include "memory_stream.h"

namespace {

config_reading read_text(const std::string& text) {
  const file_handle file = memory_stream(text);
  return read_machine_config(file.get());
}

}  // namespace

TEST(MachineConfig, ReadsBothRecordsWhateverTheWhiteSpace) {
  for (const char* text : {"400 2.0 1\n200 1.5 0\n", "400 2.0 1 200 1.5 0", "400\n2.0\n1\n200\n1.5\n0\n",
                           "400\t2.0\t1\r\n200\t1.5\t0\r\n", "  400 2e0 +1\n200 15e-1 0 a note\n"}) {
    SCOPED_TRACE(text);
    const config_reading r = read_text(text);
    ASSERT_EQ(r.problem, config_problem::none);
    EXPECT_EQ(r.config.x.steps, 400);
    EXPECT_EQ(r.config.x.mm, 2.0);
    EXPECT_EQ(r.config.x.dir, 1);
    EXPECT_EQ(r.config.y.steps, 200);
    EXPECT_EQ(r.config.y.mm, 1.5);
    EXPECT_EQ(r.config.y.dir, 0);
  }
}

TEST(MachineConfig, AcceptsWhatTheLoaderDoesNotJudge) {
  const config_reading r = read_text("-400 0 7 0 nan -1");
  ASSERT_EQ(r.problem, config_problem::none);
  EXPECT_EQ(r.config.x.steps, -400);
  EXPECT_EQ(r.config.x.mm, 0.0);
  EXPECT_EQ(r.config.x.dir, 7);  // judged by load_machine_config, not here
  EXPECT_TRUE(std::isnan(r.config.y.mm));
  EXPECT_EQ(r.config.y.dir, -1);
}

TEST(MachineConfig, NamesTheFirstFieldThatDoesNotScan) {
  struct row {
    std::string text;
    config_problem problem;
    const char* field;
  };
  const std::string long_number(4097, '1');  // longer than any number needs
  for (const row& c : {
           row{"", config_problem::missing_field, "stepsx"},
           row{"400 2.0", config_problem::missing_field, "dirx"},
           row{"400 2.0 1 200 1.5", config_problem::missing_field, "diry"},
           row{"400 two 1 200 1.5 0", config_problem::missing_field, "mmx"},
           row{"400 2.0 1 -x 1.5 0", config_problem::missing_field, "stepsy"},
           row{"400 2.0 1.5 200 1.5 0", config_problem::missing_field, "stepsy"},
           row{"2147483648 2.0 1 200 1.5 0", config_problem::field_out_of_range, "stepsx"},
           row{"400 2.0 1 200 1.5 -2147483649", config_problem::field_out_of_range, "diry"},
           row{"400 " + long_number + " 1 200 1.5 0", config_problem::field_too_long, "mmx"},
           row{"400 2.0 1 " + long_number + " 1.5 0", config_problem::field_too_long, "stepsy"},
       }) {
    SCOPED_TRACE(c.text.substr(0, 40));
    const config_reading r = read_text(c.text);
    EXPECT_EQ(r.problem, c.problem);
    EXPECT_STREQ(r.field, c.field);
  }
}

TEST(MachineConfig, AcceptsTheInt32Limits) {
  const config_reading r = read_text("2147483647 1 0 -2147483648 1 1");
  ASSERT_EQ(r.problem, config_problem::none);
  EXPECT_EQ(r.config.x.steps, std::numeric_limits<std::int32_t>::max());
  EXPECT_EQ(r.config.y.steps, std::numeric_limits<std::int32_t>::min());
}

namespace {

const std::string utf16_le_demo = std::string("4\0" "0\0" "0\0" " \0" "5\0" ".\0" "0\0" " \0" "1\0", 18);

}  // namespace

TEST(MachineConfigTextFault, NamesWhatAWindowsEditorMayHaveWritten) {
  struct row {
    std::string text;
    const char* field;  // where the reading stops
    const char* cause;  // a word of the likely cause; null: none named
  };
  for (const row& c : {
           row{"400 5,0 1\n400 5,0 0\n", "dirx", "comma"},
           row{"400, 5.0, 1\n400, 5.0, 0\n", "mmx", "comma"},
           row{"\xEF\xBB\xBF" "400 5.0 1\n400 5.0 0\n", "stepsx", "byte-order mark"},
           row{"\xFF\xFE" + utf16_le_demo, "stepsx", "UTF-16"},
           row{utf16_le_demo, "mmx", "UTF-16"},
           row{std::string("\xFE\xFF\0" "4\0" "0", 6), "stepsx", "UTF-16"},
           // Faults with no likely cause to name: the field message says it all.
           row{"400 five 1\n400 5.0 0\n", "mmx", nullptr},
           row{"400 5.0 1.5\n400 5.0 0\n", "stepsy", nullptr},
           row{"400 5.0 1\n400 5.0\n", "diry", nullptr},
           row{"", "stepsx", nullptr},
           // A byte-order mark's bytes later in the file are not one.
           row{"400 5.0 1\n\xEF\xBB\xBF" "400 5.0 0\n", "stepsy", nullptr},
       }) {
    SCOPED_TRACE(c.text);
    const file_handle file = memory_stream(c.text);
    const config_reading r = read_machine_config(file.get());
    ASSERT_EQ(r.problem, config_problem::missing_field);
    EXPECT_STREQ(r.field, c.field);
    const char* cause = likely_config_text_fault(file.get());
    if (c.cause == nullptr) {
      EXPECT_EQ(cause, nullptr) << cause;
    } else {
      ASSERT_NE(cause, nullptr);
      EXPECT_NE(std::string(cause).find(c.cause), std::string::npos) << cause;
    }
  }
}

// load_machine_config ends the process: its message is checked in a child,
// with standard output sent where the death test reads. The child is forked
// at the check ("fast" style), so the folder is made and removed by this
// process alone: a child that ran the test from its start would make a
// folder of its own and end without removing it.
TEST(MachineConfigTextFaultDeathTest, FollowsTheFieldMessageUnchanged) {
  GTEST_FLAG_SET(death_test_style, "fast");
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("steptable-config-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  std::ofstream(folder / "stepcfg2.txt") << "400 5,0 1\n400 5,0 0\n";
  EXPECT_EXIT(
      {
        ::dup2(STDERR_FILENO, STDOUT_FILENO);
        std::filesystem::current_path(folder);
        load_machine_config();
      },
      testing::ExitedWithCode(0),
      "\n\nstepcfg2\\.txt: dirx is missing or not a number\\. Program terminated\\.\n\n"
      "Likely cause: a comma\\. Write decimals with a full stop \\(5\\.0, not 5,0\\) and separate "
      "the numbers with spaces or line breaks\\.\n\n$");
  std::filesystem::remove_all(folder);
}
