// The replay's figures in millimetres: each axis's millimetres per step and
// the checks that a path has finite figures. The conversion itself is the
// motion library's (axis_scale.h).
#pragma once

#include <cstdint>
#include <optional>

#include "axis_scale.h"
#include "machine_config.h"
#include "replay.h"

namespace pathreplay {

// Millimetres per motor step of each axis (mm / steps of the calibration;
// negative when the calibration runs the axis the other way).
struct mm_per_step {
  double x = 0.0;
  double y = 0.0;
};

// Millimetres of a position: the motion library's conversion (axis_scale.h).
using ::steps_to_mm;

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
