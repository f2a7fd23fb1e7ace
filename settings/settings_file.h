// Reading the table's settings from steptable.toml.
//
// The file sits in the folder a program is started in, beside the
// calibration file. It is TOML: one "key = value" a line for the settings
// it changes; every other setting keeps its default, and a missing file
// changes none. The whole file is checked before anything uses it: an
// unknown name, a value of the wrong type, a number out of its row's range
// (not-a-number and the infinities included) or bad TOML refuses it, with
// a message that names the file, the line and the setting.
#pragma once

#include <string>
#include <string_view>

#include "table_settings.h"

inline constexpr const char* settings_file_name = "steptable.toml";

struct settings_reading {
  table_settings settings;
  std::string problem;  // the whole message when refused; empty when good
};

// Reads a file; a file that does not exist gives the defaults, one that is
// not a regular file (a folder, a FIFO, a device) is refused.
settings_reading read_settings_file(const char* path = settings_file_name);

// Reads settings written as TOML; source_name names the text in messages.
settings_reading read_settings_text(std::string_view text, std::string_view source_name);
