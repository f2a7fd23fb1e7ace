// The preview's report: what the plotter run would do and how long it
// would take on this machine.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "machine_config.h"
#include "pace_timing.h"
#include "preview_run.h"
#include "travel_box.h"

struct preview_facts {
  machine_config config;
  std::int32_t delay_x = 0;
  std::int32_t delay_y = 0;
  pace_timing pace_x;
  pace_timing pace_y;
  double seconds_per_call = 0.0;
  bool call_time_given = false;  // --call-time, not the simulated board's
  std::optional<travel_box> travel;
  std::string svg;  // the picture's file, or empty
  // A planned run: the delay above is --compare-delay's, when given.
  bool compare_delay_given = false;
  std::string plan_prefix;  // the plan's files' prefix, or empty
};

std::string preview_report(const preview_facts& facts, const preview_run& run);
