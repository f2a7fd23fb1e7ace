// Motor steps of the table's axes in millimetres, by the calibration: the
// one place the replay converts between the two.
#pragma once

#include <cstdint>
#include <optional>

#include "machine_config.h"
#include "replay.h"

namespace pathreplay {

// Millimetres per motor step of each axis (mm / steps of the calibration;
// negative when the calibration runs the axis the other way).
struct mm_per_step {
  double x = 0.0;
  double y = 0.0;
};

// Millimetres of `steps` steps of an axis: steps x mm / the calibration's
// steps, multiplied before dividing.
double steps_to_mm(std::int64_t steps, const axis_config& axis);

// The millimetres of one step of each axis.
mm_per_step scale_of(const machine_config& config);

// The first axis, X before Y, whose millimetres per step is not a finite
// number other than 0 (a `steps` of 0, an `mm` of 0, infinite or not a
// number, or one so small that the quotient is 0): no path can be told in
// millimetres.
std::optional<axis> axis_without_scale(const machine_config& config);

// The first axis whose extent on this path is not a finite number of
// millimetres (an `mm` so large that steps x mm overflows).
std::optional<axis> axis_beyond_finite_mm(const step_path& path, const machine_config& config);

}  // namespace pathreplay
