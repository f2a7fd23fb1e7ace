// The preview's command line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "travel_box.h"

struct preview_options {
  std::string figure;                      // a name of the figure table
  std::vector<std::string> figure_arguments;  // the words after it
  std::string svg;                    // empty: no picture
  std::optional<travel_box> travel;
  std::optional<double> call_time_us;  // empty: the simulated board's
  // A planned G-code run: the delay the same run would be paced by
  // without accelerations, for the comparison; and the prefix of the
  // plan's files (PREFIX.csv, PREFIX.svg), empty for none.
  std::optional<std::int32_t> compare_delay;
  std::string plan_prefix;
  bool help = false;
};

// The longest board call --call-time takes: one second. A real board's
// calls take microseconds; the bound keeps every duration of the report a
// number of hours that the report can print.
inline constexpr double longest_call_time_us = 1e6;

// "Usage: plotpreview ... FIGURE [ARGUMENTS]\n", and the whole help text
// with the figure table's figures.
std::string preview_usage_line();
std::string preview_help_text();

// The options, or the reason they are bad usage.
struct parsed_options {
  preview_options options;
  std::string problem;  // empty when the command line is good
};

parsed_options parse_preview_options(int argc, const char* const* argv);
