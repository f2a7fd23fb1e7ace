// The table's calibration, read from "stepcfg2.txt" in the current folder.
//
// The file holds six numbers: steps, millimetres and direction level of the
// X axis, then of the Y axis ("%d %lf %d" twice; any white space between
// them, anything after the sixth ignored). Every field must scan; the
// direction levels must be 0 or 1. The file stays open for the whole run.
#pragma once

#include <cstdint>
#include <cstdio>

struct axis_config {
  std::int32_t steps = 0;  // motor steps ...
  double mm = 0.0;         // ... that move the axis this many millimetres
  std::int32_t dir = 0;    // direction-line level for a move towards +
};

struct machine_config {
  axis_config x;
  axis_config y;
};

inline constexpr const char* machine_config_file_name = "stepcfg2.txt";

struct loaded_machine_config {
  machine_config config;
  std::FILE* file = nullptr;  // kept open until close_machine_config
};

// What reading the six fields gave: `none` when all six scanned.
// field_too_long: more characters than any number needs
// (longest_number_text); the plotters call it missing or not a number.
enum class config_problem { none, unreadable, missing_field, field_out_of_range, field_too_long };

struct config_reading {
  machine_config config;
  config_problem problem = config_problem::none;
  const char* field = nullptr;  // the field that failed, e.g. "mmx"
};

// Reads the two records from an open file, without judging them.
config_reading read_machine_config(std::FILE* file);

// The first direction level, dirx before diry, that is neither 0 nor 1
// ("dirx" or "diry"), or null when both are.
const char* bad_direction_field(const machine_config& config);

// Opens and reads the file and checks both direction levels. On a problem
// it prints the message and ends the process. A file that is not a regular
// file (a FIFO, a device, a folder) is not opened: it is not found.
loaded_machine_config load_machine_config();

void echo_machine_config(const machine_config& config);
void close_machine_config(std::FILE* file);
