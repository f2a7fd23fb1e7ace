// The text form of the settings a run used, and what differs between two.
#include "settings_record.h"

namespace {

std::string as_toml_value(const table_settings& settings, const setting_row& row) {
  const std::string text = value_text(settings, row);
  return text == unset_word ? "\"" + text + "\"" : text;
}

}  // namespace

std::string settings_record_text(const table_settings& settings) {
  std::string text;
  for (const setting_row& row : setting_rows()) {
    text += std::string(row.key) + " = " + as_toml_value(settings, row) + "\n";
  }
  return text;
}

// Two values are the same when their exact texts are: the same double, or
// both unset.
std::optional<setting_difference> first_difference(const table_settings& recorded,
                                                   const table_settings& current) {
  for (const setting_row& row : setting_rows()) {
    std::string before = value_text(recorded, row);
    std::string now = value_text(current, row);
    if (before != now) {
      return setting_difference{&row, std::move(before), std::move(now)};
    }
  }
  return std::nullopt;
}

std::string describe(const setting_difference& difference) {
  return std::string(difference.row->key) + " is " + difference.current + " now, " +
         difference.recorded + " in the record";
}
