// The table of the table's settings, and the checks and text forms of
// their values.
#include "table_settings.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <vector>

namespace {

using ts = table_settings;

// What is absurd: a settle of more than ten seconds, speeds beyond 2 m/s,
// accelerations beyond 100 m/s^2 (ten times what a light table takes), a
// corner rounded by more than 5 mm, a board call of more than a second.
const std::array rows{
    setting_row{"lift", &ts::lift, "", "", 0, true, 0,
                "the table has a tool lift on line 7 (high: tool down)"},
    setting_row{"lift_down_settle", &ts::lift_down_settle, "s", "SECONDS", 0, true, 10,
                "wait after lowering the tool"},
    setting_row{"lift_up_settle", &ts::lift_up_settle, "s", "SECONDS", 0, true, 10,
                "wait after raising the tool"},
    setting_row{"max_speed_x", &ts::max_speed_x, "mm/s", "MM/S", 0, false, 2000,
                "greatest speed of X"},
    setting_row{"max_speed_y", &ts::max_speed_y, "mm/s", "MM/S", 0, false, 2000,
                "greatest speed of Y"},
    setting_row{"acceleration_x", &ts::acceleration_x, "mm/s^2", "MM/S^2", 0, false, 100000,
                "acceleration of X (both set: a plan paces the run)"},
    setting_row{"acceleration_y", &ts::acceleration_y, "mm/s^2", "MM/S^2", 0, false, 100000,
                "acceleration of Y (both set: a plan paces the run)"},
    setting_row{"junction_deviation", &ts::junction_deviation, "mm", "MM", 0, true, 5,
                "corner speed allowance (0: stop at corners)"},
    setting_row{"rapid_speed", &ts::rapid_speed, "mm/s", "MM/S", 0, false, 2000,
                "speed of rapid moves (G0)"},
    setting_row{"feed", &ts::feed, "mm/min", "MM/MIN", 0, false, 120000,
                "feed where a program gives no F"},
    setting_row{"board_call_time", &ts::board_call_time, "us", "MICROSECONDS", 0, true, 1e6,
                "one board call, as porttime measures it (0: no bound)"},
};

// Edits (insertions, deletions, substitutions) that turn a into b.
std::size_t edit_distance(std::string_view a, std::string_view b) {
  std::vector<std::size_t> row(b.size() + 1);
  for (std::size_t j = 0; j <= b.size(); ++j) {
    row[j] = j;
  }
  for (std::size_t i = 1; i <= a.size(); ++i) {
    std::size_t diagonal = row[0];
    row[0] = i;
    for (std::size_t j = 1; j <= b.size(); ++j) {
      const std::size_t above = row[j];
      row[j] = std::min({above + 1, row[j - 1] + 1, diagonal + (a[i - 1] != b[j - 1] ? 1u : 0u)});
      diagonal = above;
    }
  }
  return row[b.size()];
}

}  // namespace

std::span<const setting_row> setting_rows() { return rows; }

const setting_row* find_setting(std::string_view key) {
  const auto found = std::find_if(rows.begin(), rows.end(),
                                  [key](const setting_row& row) { return row.key == key; });
  return found == rows.end() ? nullptr : &*found;
}

const setting_row* nearest_setting(std::string_view unknown_key) {
  // A third of the key's letters, at least two: a typo or a word in
  // another order, not another setting altogether.
  const std::size_t near_enough = std::max<std::size_t>(2, unknown_key.size() / 3);
  const setting_row* nearest = nullptr;
  std::size_t best = near_enough + 1;
  for (const setting_row& row : rows) {
    const std::size_t distance = edit_distance(unknown_key, row.key);
    if (distance < best) {
      best = distance;
      nearest = &row;
    }
  }
  return nearest;
}

std::string option_name(const setting_row& row) {
  std::string name = "--" + std::string(row.key);
  std::replace(name.begin(), name.end(), '_', '-');
  return name;
}

bool is_flag(const setting_row& row) {
  return std::holds_alternative<bool ts::*>(row.field);
}

bool may_be_unset(const setting_row& row) {
  return std::holds_alternative<std::optional<double> ts::*>(row.field);
}

std::string number_problem(const setting_row& row, double value) {
  // Written so that not-a-number fails every comparison and is refused.
  const bool above_lowest = row.lowest_allowed ? value >= row.lowest : value > row.lowest;
  if (above_lowest && value <= row.highest) {
    return {};
  }
  const std::string range = (row.lowest_allowed ? "from " : "above ") +
                            exact_number_text(row.lowest) +
                            (row.lowest_allowed ? " to " : " and at most ") +
                            exact_number_text(row.highest) + " " + std::string(row.unit);
  return "must be " + range + ", not " + exact_number_text(value);
}

std::string exact_number_text(double value) {
  if (std::isnan(value)) {
    return "nan";
  }
  if (std::isinf(value)) {
    return value > 0 ? "inf" : "-inf";
  }
  // Without an exponent while that stays short (100000, not 1e+05);
  // either way the fewest digits that read back exactly.
  std::array<char, 32> text{};
  auto written = std::to_chars(text.data(), text.data() + text.size(), value,
                               std::chars_format::fixed);
  if (written.ec != std::errc{}) {
    written = std::to_chars(text.data(), text.data() + text.size(), value);
  }
  return std::string(text.data(), written.ptr);
}

std::string value_text(const table_settings& settings, const setting_row& row) {
  struct as_text {
    const table_settings& settings;
    std::string operator()(bool ts::*field) const { return settings.*field ? "true" : "false"; }
    std::string operator()(double ts::*field) const { return exact_number_text(settings.*field); }
    std::string operator()(std::optional<double> ts::*field) const {
      const auto& value = settings.*field;
      return value ? exact_number_text(*value) : std::string(unset_word);
    }
  };
  return std::visit(as_text{settings}, row.field);
}

void set_number(table_settings& settings, const setting_row& row, std::optional<double> value) {
  if (const auto* field = std::get_if<double ts::*>(&row.field)) {
    settings.**field = value.value();
  } else {
    settings.*std::get<std::optional<double> ts::*>(row.field) = value;
  }
}
