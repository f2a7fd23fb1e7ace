// Millimetres per step of each axis, and the check that a path's figures are finite.
#include "millimetres.h"

#include <cmath>

namespace pathreplay {

mm_per_step scale_of(const machine_config& config) {
  return {steps_to_mm(1, config.x), steps_to_mm(1, config.y)};
}

std::optional<axis> axis_without_scale(const machine_config& config) {
  const mm_per_step scale = scale_of(config);
  if (!std::isfinite(scale.x) || scale.x == 0.0) {
    return axis::x;
  }
  if (!std::isfinite(scale.y) || scale.y == 0.0) {
    return axis::y;
  }
  return std::nullopt;
}

std::optional<axis> axis_beyond_finite_mm(const step_path& path, const machine_config& config) {
  // The end lies between the least and the largest, and so does its
  // value in millimetres.
  if (!std::isfinite(steps_to_mm(path.low().x, config.x)) ||
      !std::isfinite(steps_to_mm(path.high().x, config.x))) {
    return axis::x;
  }
  if (!std::isfinite(steps_to_mm(path.low().y, config.y)) ||
      !std::isfinite(steps_to_mm(path.high().y, config.y))) {
    return axis::y;
  }
  return std::nullopt;
}

}  // namespace pathreplay
