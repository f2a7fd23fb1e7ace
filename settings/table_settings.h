// The table's settings: the record a run reads, and the one table that
// names, explains and bounds every setting for the file and the options.
//
// Each setting has one row: its key in steptable.toml (its long option is
// the key with '-' for '_'), its unit, the values that make sense and a
// line of help. The defaults are the record's own initialisers, so the
// table, the help and the README can never state another default than the
// one a run uses. A setting without a default (the accelerations) is unset
// until a file or an option gives it.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

struct table_settings {
  bool lift = false;  // a tool lift on line 7: high is down
  // Seconds waited after line 7 changes, before the next pulse.
  // Controllers wait 120 to 500 ms for a servo and 20 to 50 ms for a
  // solenoid. These suit a servo, so they cover a solenoid too, which then
  // only waits longer than it needs; too short a wait would draw with the
  // tool still in the air, or travel with it still down. Lowering waits
  // longer than raising: the tool must stop bouncing on the paper before
  // it draws, while going up it need only clear the paper.
  double lift_down_settle = 0.2;
  double lift_up_settle = 0.15;
  double max_speed_x = 50.0;  // mm/s
  double max_speed_y = 50.0;  // mm/s
  // mm/s^2; with both set, a run is paced by a plan instead of a delay.
  std::optional<double> acceleration_x;
  std::optional<double> acceleration_y;
  double junction_deviation = 0.01;  // mm, as small controllers use
  double rapid_speed = 40.0;         // mm/s, for G0
  double feed = 1200.0;              // mm/min, for a program that gives no F
  // Microseconds one board call takes (porttime measures it). 0 sets no
  // bound beyond the speeds: the board is not known until it is measured.
  double board_call_time = 0.0;

  friend bool operator==(const table_settings&, const table_settings&) = default;
};

// Where a row's value lives in the record: a yes or no, a number, or a
// number that may be unset.
using setting_field = std::variant<bool table_settings::*, double table_settings::*,
                                   std::optional<double> table_settings::*>;

struct setting_row {
  std::string_view key;    // in steptable.toml
  setting_field field;
  std::string_view unit;   // as printed after a value ("s", "mm/s"); empty for the flag
  std::string_view value_name;  // the option's value in --help, e.g. SECONDS
  double lowest = 0.0;     // the values that make sense: from lowest ...
  bool lowest_allowed = true;   // ... (or just above it) ...
  double highest = 0.0;    // ... to highest
  std::string_view help;   // one line
};

// Every setting, in the order the help, the README and the text form use.
std::span<const setting_row> setting_rows();

// The row of a key, or null.
const setting_row* find_setting(std::string_view key);

// The known key nearest to an unknown one, when it is near enough to be a
// slip of the keyboard; null otherwise.
const setting_row* nearest_setting(std::string_view unknown_key);

// "--lift-down-settle" for "lift_down_settle".
std::string option_name(const setting_row& row);

bool is_flag(const setting_row& row);
bool may_be_unset(const setting_row& row);

// The word that stands for an unset value, in the file (as a string) and
// after an option.
inline constexpr std::string_view unset_word = "unset";

// Why a number is refused for a row ("must be from 0 to 10 s, not -1"),
// or empty when it is good. Not-a-number and the infinities are refused.
std::string number_problem(const setting_row& row, double value);

// A number as the shortest text that reads back to exactly the same
// double.
std::string exact_number_text(double value);

// A row's value in a record as text: "true", "0.2", "unset".
std::string value_text(const table_settings& settings, const setting_row& row);

// Stores a number, or unset (nullopt), in a record; the row must not be
// the flag, and only a row that may be unset takes nullopt.
void set_number(table_settings& settings, const setting_row& row, std::optional<double> value);
