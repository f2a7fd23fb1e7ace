// Turning motor steps into millimetres and back, for one axis.
#include "axis_scale.h"

double steps_per_mm(const axis_config& axis) { return static_cast<double>(axis.steps) / axis.mm; }

bool axis_stands_still(const axis_config& axis) { return steps_per_mm(axis) == 0.0; }

double steps_to_mm(std::int64_t steps, const axis_config& axis) {
  if (axis_stands_still(axis)) {
    return 0.0;
  }
  return static_cast<double>(steps) * axis.mm / static_cast<double>(axis.steps);
}
