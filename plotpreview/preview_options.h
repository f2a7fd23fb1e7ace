// The preview's command line.
#pragma once

#include <optional>
#include <string>

#include "travel_box.h"

enum class preview_curve { spiral, dragon };

struct preview_options {
  preview_curve curve = preview_curve::spiral;
  std::string svg;                    // empty: no picture
  std::optional<travel_box> travel;
  std::optional<double> call_time_us;  // empty: the simulated board's
  bool help = false;
};

// The longest board call --call-time takes: one second. A real board's
// calls take microseconds; the bound keeps every duration of the report a
// number of hours that the report can print.
inline constexpr double longest_call_time_us = 1e6;

extern const char* const preview_usage_line;
extern const char* const preview_help_text;

// The options, or the reason they are bad usage.
struct parsed_options {
  preview_options options;
  std::string problem;  // empty when the command line is good
};

parsed_options parse_preview_options(int argc, const char* const* argv);
