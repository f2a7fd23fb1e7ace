// The settings a run used, written down so that a later run (a resumption)
// can tell whether it runs under the same ones.
//
// The text form holds every setting, one "key = value" a line in the
// table's order, each number in the shortest form that reads back to the
// same double, and an unset one as "unset" (a TOML string): it is a
// steptable.toml of its own, and read_settings_text reads it back equal.
#pragma once

#include <optional>
#include <string>

#include "table_settings.h"

std::string settings_record_text(const table_settings& settings);

// The first setting, in the table's order, whose value differs.
struct setting_difference {
  const setting_row* row = nullptr;
  std::string recorded;  // the value in the record, as text
  std::string current;   // the value now
};
std::optional<setting_difference> first_difference(const table_settings& recorded,
                                                   const table_settings& current);

// "lift_down_settle is 0.15 now, 0.2 in the record"
std::string describe(const setting_difference& difference);
