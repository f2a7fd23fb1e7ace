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

// Whole positions of one axis, in motor steps; empty when low > high.
struct step_range {
  std::int64_t low = 0;
  std::int64_t high = 0;
};

// The positions whose millimetres (as the report converts them) lie within
// [min_mm, max_mm]. An axis whose calibration has no steps never moves: all
// positions count as inside.
step_range steps_within(double min_mm, double max_mm, const axis_config& axis);

// Millimetres per step of an axis (negative when the calibration runs it
// the other way); 0 for an axis that never moves (its calibration has no
// steps, so no target ever leaves 0 on it).
double axis_mm_per_step(const axis_config& axis);

// Millimetres of a position of one axis, as the report and the picture give
// them: steps x mm / the calibration's steps; 0 for an axis that never
// moves (its calibration has no steps).
double position_mm(std::int64_t steps, const axis_config& axis);
