// The travel the operator allows the tool: a box in millimetres from the
// start position, given as XMIN,XMAX,YMIN,YMAX. The preview checks it in
// whole motor steps, so the check per pulse is two integer comparisons.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "machine_config.h"

struct travel_box {
  double x_min = 0.0;  // mm
  double x_max = 0.0;
  double y_min = 0.0;
  double y_max = 0.0;
};

// "XMIN,XMAX,YMIN,YMAX", four finite numbers, each minimum not above its
// maximum; nothing else on the text. Empty when the text is not that.
std::optional<travel_box> parse_travel_box(std::string_view text);

// A position beyond any path, in motor steps (a walk has fewer than 2^31
// segments of fewer than 2^31 steps each): the ends of a travel that holds
// every position.
inline constexpr std::int64_t far_steps = std::int64_t{1} << 62;

// Whole positions of one axis, in motor steps; empty when low > high.
struct step_range {
  std::int64_t low = 0;
  std::int64_t high = 0;
};

// The positions whose millimetres (as the report converts them) lie within
// [min_mm, max_mm]. An axis that stands still (axis_scale.h) never leaves
// its start: all positions count as inside.
step_range steps_within(double min_mm, double max_mm, const axis_config& axis);
