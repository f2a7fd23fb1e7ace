#include "machine_config.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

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
    const char* text;
    config_problem problem;
    const char* field;
  };
  for (const row& c : {
           row{"", config_problem::missing_field, "stepsx"},
           row{"400 2.0", config_problem::missing_field, "dirx"},
           row{"400 2.0 1 200 1.5", config_problem::missing_field, "diry"},
           row{"400 two 1 200 1.5 0", config_problem::missing_field, "mmx"},
           row{"400 2.0 1 -x 1.5 0", config_problem::missing_field, "stepsy"},
           row{"400 2.0 1.5 200 1.5 0", config_problem::missing_field, "stepsy"},
           row{"2147483648 2.0 1 200 1.5 0", config_problem::field_out_of_range, "stepsx"},
           row{"400 2.0 1 200 1.5 -2147483649", config_problem::field_out_of_range, "diry"},
       }) {
    SCOPED_TRACE(c.text);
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
