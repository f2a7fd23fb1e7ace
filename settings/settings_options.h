// The table's settings as long options of a program, for one run: each
// key of steptable.toml is the option of the same name with '-' for '_'
// (--lift-down-settle), and an option wins over the file.
//
// A program adds them to its CLI::App, parses, reads the file, then lays
// the options over it:
//
//   CLI::App app;
//   settings_options options;
//   add_settings_options(app, options);
//   CLI11_PARSE(app, argc, argv);
//   const settings_reading in_force = settings_in_force(options);
//   if (!in_force.problem.empty()) ... refuse, before the port is touched
//
// An option's value is checked as the file's is, and refused by the parse
// with a message naming the option. --lift is a flag, and --no-lift turns
// off a file's lift for one run; a setting that may be unset takes the
// word "unset" (--acceleration-x unset runs without a plan).
#pragma once

#include <CLI/CLI.hpp>
#include <string>
#include <utility>
#include <vector>

#include "settings_file.h"
#include "table_settings.h"

// What the options gave; it must stay where it is once added to an app,
// whose options write into it.
struct settings_options {
  table_settings given;
  std::vector<std::pair<const setting_row*, const CLI::Option*>> options;

  settings_options() = default;
  settings_options(const settings_options&) = delete;
  settings_options& operator=(const settings_options&) = delete;
};

// The group the options show under in CLI11's --help.
inline constexpr const char* settings_option_group = "Table settings (steptable.toml)";

void add_settings_options(CLI::App& app, settings_options& options);

// The settings of the file with every setting an option gave put in place.
table_settings with_options(table_settings from_file, const settings_options& options);

// The file's settings with the options laid over them, or the file's
// problem.
settings_reading settings_in_force(const settings_options& options,
                                   const char* path = settings_file_name);

// One line of help for a setting: what it is, its range and its default.
std::string setting_description(const setting_row& row);

// The section of a program's --help that lists every setting, its option,
// unit and default, for programs that write their help themselves.
std::string settings_help();
