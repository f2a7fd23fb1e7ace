// The text form of the settings a run used: every setting, read back
// exactly, and the first difference between two sets named.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "settings_file.h"
#include "settings_record.h"

namespace {

// Settings whose numbers no short decimal holds exactly.
table_settings awkward_settings() {
  // The values have to lie within the accepted ranges, or reading the record back would be
  // refused. acceleration_y keeps its default, so the round trip covers that as well.
  table_settings s;
  s.lift = true;
  // The sum is 0.30000000000000004 as a double, so writing 0.3 would lose the difference.
  s.lift_down_settle = 0.1 + 0.2;
  s.lift_up_settle = 1.0 / 3.0;
  // The next double above 50, which a text rounded to a few digits would turn into 50.
  s.max_speed_x = std::nextafter(50.0, 100.0);
  s.max_speed_y = 2000;
  s.acceleration_x = 1e-300;
  s.junction_deviation = std::nextafter(0.0, 1.0);  // the least double above 0
  s.rapid_speed = 123456.789e-3;
  s.feed = 2.0 / 3.0 * 1000;
  s.board_call_time = 1e6;
  return s;
}

TEST(SettingsRecord, TheTextReadsBackToExactlyTheSameSettings) {
  for (const table_settings& settings : {table_settings{}, awkward_settings()}) {
    const std::string text = settings_record_text(settings);
    SCOPED_TRACE(text);
    // The record is read by the same function as the settings file, so its text must be valid
    // there too.
    const settings_reading back = read_settings_text(text, "record");
    EXPECT_EQ(back.problem, "");
    EXPECT_FALSE(first_difference(settings, back.settings).has_value());
    EXPECT_TRUE(back.settings == settings);
  }
}

TEST(SettingsRecord, TheTextHoldsEverySettingOnceALineInTheTablesOrder) {
  std::istringstream lines(settings_record_text(awkward_settings()));
  std::string line;
  for (const setting_row& row : setting_rows()) {
    ASSERT_TRUE(std::getline(lines, line)) << "no line for " << row.key;
    // The 3 is the length of " = ", so for lift the first 7 characters are compared.
    EXPECT_EQ(line.substr(0, row.key.size() + 3), std::string(row.key) + " = ");
  }
  EXPECT_FALSE(std::getline(lines, line)) << "more: " << line;
}

TEST(SettingsRecord, TheFirstDifferenceInTheTablesOrderIsNamed) {
  const table_settings recorded = awkward_settings();
  EXPECT_FALSE(first_difference(recorded, awkward_settings()).has_value());

  table_settings current = recorded;
  current.feed = 600;
  // One step between neighbouring doubles is enough to count as a difference. feed differs too and
  // was changed first, but lift_up_settle comes earlier in the table and is the one named.
  current.lift_up_settle = std::nextafter(recorded.lift_up_settle, 1.0);
  auto difference = first_difference(recorded, current);
  ASSERT_TRUE(difference.has_value());
  EXPECT_EQ(difference->row->key, "lift_up_settle");
  EXPECT_EQ(describe(*difference), "lift_up_settle is 0.33333333333333337 now, "
                                   "0.3333333333333333 in the record");

  current = recorded;
  // An empty value differs from any number and is described as unset.
  current.acceleration_x.reset();
  difference = first_difference(recorded, current);
  ASSERT_TRUE(difference.has_value());
  EXPECT_EQ(describe(*difference), "acceleration_x is unset now, 1e-300 in the record");

  current = recorded;
  current.lift = false;
  difference = first_difference(recorded, current);
  ASSERT_TRUE(difference.has_value());
  EXPECT_EQ(describe(*difference), "lift is false now, true in the record");
}

}  // namespace
