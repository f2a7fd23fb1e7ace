// The table's settings as CLI11 long options, and their help.
#include "settings_options.h"

#include <charconv>
#include <optional>

namespace {

// What an option's text means for a row: a number or unset, or the reason
// it is refused.
struct option_value {
  // Both members empty means a valid unset. Callers must look at `problem` first, since an empty
  // number alone also goes with text that is no number.
  std::optional<double> number;
  std::string problem;
};

// The option's check uses the problem from this and its callback uses the number, so both follow
// the same reading. The whole text must be consumed: "2.5mm" stops at the m and is refused, as is
// "1e999", which is out of a double's range.
option_value read_option_value(const setting_row& row, const std::string& text) {
  if (may_be_unset(row) && text == unset_word) {
    return {};
  }
  double number = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (text.empty() || error != std::errc{} || end != text.data() + text.size()) {
    const std::string unset = may_be_unset(row) ? " or " + std::string(unset_word) : "";
    return {{}, "must be a number (" + std::string(row.unit) + ")" + unset + ", not \"" + text + "\""};
  }
  return {number, number_problem(row, number)};
}

// CLI11 takes an empty string from a validator as acceptance. The row is held by reference, so it
// must outlive the app.
CLI::Validator value_check(const setting_row& row) {
  return CLI::Validator(
      [&row](std::string& text) { return read_option_value(row, text).problem; }, "",
      std::string(row.key));
}

std::string value_column(const setting_row& row) {
  return is_flag(row) ? option_name(row) + ", --no-" + option_name(row).substr(2)
                      : option_name(row) + " " + std::string(row.value_name);
}

}  // namespace

void add_settings_options(CLI::App& app, settings_options& options) {
  for (const setting_row& row : setting_rows()) {
    CLI::Option* option = nullptr;
    if (is_flag(row)) {
      // The "!" makes the second name store false in the same option, so `--lift` and `--no-lift`
      // share one count and one field.
      const std::string names = option_name(row) + ",!--no-" + option_name(row).substr(2);
      option = app.add_flag(names, options.given.*std::get<bool table_settings::*>(row.field),
                            setting_description(row));
    } else {
      option = app.add_option_function<std::string>(
                      option_name(row),
                      [&options, &row](const std::string& text) {
                        set_number(options.given, row, read_option_value(row, text).number);
                      },
                      setting_description(row))
                   ->check(value_check(row))
                   ->type_name(std::string(row.value_name));
    }
    // A repeated option is no error: the last one on the command line wins, also between a flag
    // and its `--no-` form.
    option->group(settings_option_group)->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
    options.options.emplace_back(&row, option);
  }
}

// Call it after the parse, as the counts are zero until then. The count decides, not the value: an
// option that gives a setting its default value must still replace what the file says.
table_settings with_options(table_settings from_file, const settings_options& options) {
  for (const auto& [row, option] : options.options) {
    if (option->count() == 0) {
      continue;
    }
    // The fields differ in type, so the visit copies each through its own member pointer.
    std::visit([&](auto field) { from_file.*field = options.given.*field; }, row->field);
  }
  return from_file;
}

// Options cannot rescue a refused file: its problem is returned even if an option sets the very
// setting at fault.
settings_reading settings_in_force(const settings_options& options, const char* path) {
  settings_reading reading = read_settings_file(path);
  if (reading.problem.empty()) {
    reading.settings = with_options(reading.settings, options);
  }
  return reading;
}

std::string setting_description(const setting_row& row) {
  if (is_flag(row)) {
    const bool on = table_settings{}.*std::get<bool table_settings::*>(row.field);
    return std::string(row.help) + "; default " + (on ? "on" : "off");
  }
  const std::string unit = " " + std::string(row.unit);
  // A lowest value that is itself allowed reads "0 to 10"; one that is excluded reads "above 0, up
  // to 10".
  const std::string range = (row.lowest_allowed ? "" : "above ") + exact_number_text(row.lowest) +
                            (row.lowest_allowed ? " to " : ", up to ") +
                            exact_number_text(row.highest) + unit;
  const std::string default_value = value_text(table_settings{}, row);
  return std::string(row.help) + "; " + range + ", default " +
         (default_value == unset_word ? default_value : default_value + unit);
}

// The widest column is measured first. Padding is then at least two spaces, and the unsigned
// subtraction cannot wrap: with a width of 30, a column of 12 gets 20 spaces.
std::string settings_help() {
  std::size_t width = 0;
  for (const setting_row& row : setting_rows()) {
    width = std::max(width, value_column(row).size());
  }
  std::string help =
      "The table's settings, from steptable.toml in the current folder; an option wins\n"
      "over the file (--no-lift, and unset for an acceleration, take back what it sets):\n";
  for (const setting_row& row : setting_rows()) {
    const std::string column = value_column(row);
    help += "  " + column + std::string(width + 2 - column.size(), ' ') +
            setting_description(row) + "\n";
  }
  return help;
}
