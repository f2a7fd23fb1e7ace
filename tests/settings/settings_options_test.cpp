// The settings as long options: an option wins over the file, bad values
// are refused naming the option, and the help lists every setting.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <vector>

#include "settings_file.h"
#include "settings_options.h"

namespace {

// The settings of a run given its steptable.toml and its arguments, or the
// refusal's message.
struct run_settings {
  // Defaults when the arguments were refused, so look at problem before relying on them.
  table_settings settings;
  std::string problem;
};

// Parses the arguments with CLI11 first and writes the file afterwards, so a refused option
// returns before any file exists. The arguments are taken by value because the program name is put
// in front of them.
run_settings settings_of_run(const char* file_text, std::vector<std::string> arguments) {
  CLI::App app("a program");
  settings_options options;
  add_settings_options(app, options);
  arguments.insert(arguments.begin(), "program");
  // These pointers lead into the strings of arguments, so that vector must not change between here
  // and the parse.
  std::vector<const char*> argv;
  for (const std::string& argument : arguments) {
    argv.push_back(argument.c_str());
  }
  try {
    app.parse(static_cast<int>(argv.size()), argv.data());
  } catch (const CLI::ParseError& error) {
    return {{}, error.what()};
  }
  const std::string file = (std::filesystem::temp_directory_path() /
                            ("steptable_" + std::to_string(::getpid()) + ".toml"))
                               .string();
  // The name holds nothing but the process id, so each call in this process uses the same file;
  // that works because calls run one after another and the file is removed at the end.
  std::ofstream(file) << file_text;
  const settings_reading in_force = settings_in_force(options, file.c_str());
  std::filesystem::remove(file);
  return {in_force.settings, in_force.problem};
}

struct over_file {
  const char* file;
  std::vector<std::string> arguments;
  std::function<void(table_settings&)> expected_change;  // from the defaults
};

TEST(SettingsOptions, AnOptionWinsOverTheFileAndLeavesItsOtherSettings) {
  // A repeated option takes its last value, in either spelling: --max-speed-y=20 followed by
  // --max-speed-y 30 gives 30. Giving unset for --acceleration-x must clear the file's 500 rather
  // than count as an option not given.
  const over_file cases[] = {
      {"lift = true\nmax_speed_x = 80", {}, [](table_settings& s) {
         s.lift = true;
         s.max_speed_x = 80;
       }},
      {"lift = true\nmax_speed_x = 80", {"--no-lift"}, [](table_settings& s) {
         // lift is absent here because --no-lift has to bring it back to its default, false: an
         // option that says false still outranks the file's true.
         s.max_speed_x = 80;
       }},
      {"", {"--lift"}, [](table_settings& s) { s.lift = true; }},
      {"", {"--no-lift", "--lift"}, [](table_settings& s) { s.lift = true; }},
      {"lift_down_settle = 0.5\nlift_up_settle = 0.4", {"--lift-down-settle", "0.05"},
       [](table_settings& s) {
         s.lift_down_settle = 0.05;
         s.lift_up_settle = 0.4;
       }},
      {"acceleration_x = 500\nacceleration_y = 400", {"--acceleration-x", "unset"},
       [](table_settings& s) { s.acceleration_y = 400; }},
      {"", {"--max-speed-y=20", "--max-speed-y", "30"}, [](table_settings& s) { s.max_speed_y = 30; }},
      // Every numeric option sets its own setting.
      {"",
       {"--lift-up-settle", "0.02", "--max-speed-x", "11", "--acceleration-x", "13",
        "--acceleration-y", "1.4e4", "--junction-deviation", "0.05", "--rapid-speed", "15",
        "--feed", "600", "--board-call-time", "20.5"},
       [](table_settings& s) {
         s.lift_up_settle = 0.02;
         s.max_speed_x = 11;
         s.acceleration_x = 13;
         // Given as 1.4e4 on the command line, so exponents are read too.
         s.acceleration_y = 14000;
         s.junction_deviation = 0.05;
         s.rapid_speed = 15;
         s.feed = 600;
         s.board_call_time = 20.5;
       }},
  };
  for (const over_file& c : cases) {
    // A vector cannot be streamed into the trace directly, so it is printed to a string first.
    SCOPED_TRACE(testing::PrintToString(c.arguments));
    table_settings expected;
    c.expected_change(expected);
    const run_settings run = settings_of_run(c.file, c.arguments);
    EXPECT_EQ(run.problem, "");
    EXPECT_TRUE(run.settings == expected);
  }
}

TEST(SettingsOptions, BadValuesAreRefusedNamingTheOption) {
  // A value that starts with a hyphen, -1, must reach the range check instead of being taken for
  // an option. A number has to fill the whole argument, so 0.1s is refused as not a number,
  // whereas nan and inf are numbers and fail on the range.
  const std::pair<std::vector<std::string>, const char*> cases[] = {
      {{"--lift-down-settle", "-1"}, "--lift-down-settle: must be from 0 to 10 s, not -1"},
      {{"--lift-up-settle=11"}, "--lift-up-settle: must be from 0 to 10 s, not 11"},
      {{"--lift-up-settle", "0.1s"}, "--lift-up-settle: must be a number (s), not \"0.1s\""},
      {{"--feed", "fast"}, "--feed: must be a number (mm/min), not \"fast\""},
      {{"--max-speed-x", "0"}, "--max-speed-x: must be above 0 and at most 2000 mm/s, not 0"},
      {{"--rapid-speed", "nan"}, "--rapid-speed: must be above 0 and at most 2000 mm/s, not nan"},
      {{"--board-call-time", "inf"}, "--board-call-time: must be from 0 to 1000000 us, not inf"},
      {{"--acceleration-y", "none"},
       "--acceleration-y: must be a number (mm/s^2) or unset, not \"none\""},
      {{"--junction-deviation", "6"}, "--junction-deviation: must be from 0 to 5 mm, not 6"},
  };
  for (const auto& [arguments, message] : cases) {
    SCOPED_TRACE(testing::PrintToString(arguments));
    EXPECT_EQ(settings_of_run("", arguments).problem, message);
  }
}

TEST(SettingsOptions, ABadFileIsRefusedWhateverTheOptions) {
  // The option alone would settle lift, yet the file's wrong type must still be reported and not
  // be hidden by it.
  const run_settings run = settings_of_run("lift = 2\n", {"--lift"});
  // Searched for rather than compared, as the message starts with a temporary path that differs
  // from run to run.
  EXPECT_NE(run.problem.find(".toml:1: lift must be true or false, not an integer"),
            std::string::npos)
      << run.problem;
}

TEST(SettingsOptions, OptionNamesAreTheKeysWithHyphens) {
  // The first element spells out std::pair so that the list's type can be deduced; the braces
  // after it convert to that type.
  for (const auto& [key, option] : {std::pair{"lift", "--lift"},
                                    {"lift_down_settle", "--lift-down-settle"},
                                    {"max_speed_x", "--max-speed-x"},
                                    {"board_call_time", "--board-call-time"}}) {
    // Asserted, since the next line dereferences the result.
    ASSERT_NE(find_setting(key), nullptr) << key;
    EXPECT_EQ(option_name(*find_setting(key)), option);
  }
}

// The line of the help that starts with a setting's option.
std::string help_line(const std::string& help, const setting_row& row) {
  std::istringstream lines(help);
  std::string line;
  while (std::getline(lines, line)) {
    // rfind with position 0 tests for a prefix without searching the rest of the line. The space
    // or comma after the name keeps --lift from matching the line of --lift-down-settle.
    if (line.rfind("  " + option_name(row) + " ", 0) == 0 ||
        line.rfind("  " + option_name(row) + ",", 0) == 0) {
      return line;
    }
  }
  // An empty string means no line was found, which the caller asserts against.
  return {};
}

TEST(SettingsOptions, TheHelpListsEverySettingWithItsUnitAndDefault) {
  const std::string help = settings_help();
  const table_settings defaults;
  for (const setting_row& row : setting_rows()) {
    SCOPED_TRACE(row.key);
    const std::string line = help_line(help, row);
    ASSERT_NE(line, "");
    EXPECT_NE(line.find(row.help), std::string::npos);
    EXPECT_NE(line.find(row.value_name), std::string::npos);
    // A flag has no number, unit or upper limit to look for; the default of lift is checked after
    // the loop, where it reads off rather than false.
    if (!is_flag(row)) {
      const std::string value = value_text(defaults, row);
      const std::string unit = " " + std::string(row.unit);
      // A default of unset stands without a unit, any other is followed by one.
      EXPECT_NE(line.find("default " + (value == unset_word ? value : value + unit)),
                std::string::npos)
          << line;
      EXPECT_NE(line.find(exact_number_text(row.highest) + unit), std::string::npos) << line;
    }
  }
  EXPECT_NE(help_line(help, *find_setting("lift")).find("default off"), std::string::npos);
  EXPECT_NE(help_line(help, *find_setting("lift")).find("--no-lift"), std::string::npos);

  // CLI11's own help shows them too.
  CLI::App app("a program");
  settings_options options;
  add_settings_options(app, options);
  const std::string app_help = app.help();
  for (const setting_row& row : setting_rows()) {
    // The layout here is CLI11's, so nothing beyond the option names is checked.
    EXPECT_NE(app_help.find(option_name(row)), std::string::npos) << row.key;
  }
}

}  // namespace
