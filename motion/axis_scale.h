// An axis's calibration as a scale between motor steps and millimetres:
// the one place where either is turned into the other.
#pragma once

#include <cstdint>

#include "machine_config.h"

// Motor steps per millimetre, the stepping engine's factor: steps / mm.
double steps_per_mm(const axis_config& axis);

// Whether the axis stands still for any run: its steps per millimetre are
// 0 (a `steps` of 0, or an `mm` of inf or -inf), so every target the engine
// is given lies at 0 steps on it.
bool axis_stands_still(const axis_config& axis);

// Millimetres of a position of the axis, in motor steps from the start:
// steps x mm / the calibration's steps, multiplied before dividing; 0 on an
// axis that stands still (it never leaves 0, whatever mm says).
double steps_to_mm(std::int64_t steps, const axis_config& axis);
