// The travel box: XMIN,XMAX,YMIN,YMAX read, and steps checked against it.
#include "travel_box.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

#include "axis_scale.h"

namespace {

// One finite number, the whole text.
std::optional<double> parse_number(std::string_view text) {
  if (text.empty()) {
    return std::nullopt;
  }
  const std::string copy(text);  // strtod needs an ending
  char* end = nullptr;
  const double value = std::strtod(copy.c_str(), &end);
  if (end != copy.c_str() + copy.size() || !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

}  // namespace

std::optional<travel_box> parse_travel_box(std::string_view text) {
  double values[4] = {};
  for (int i = 0; i < 4; ++i) {
    const std::size_t comma = text.find(',');
    if ((comma == std::string_view::npos) != (i == 3)) {
      return std::nullopt;  // fewer or more than four numbers
    }
    const std::optional<double> value = parse_number(text.substr(0, comma));
    if (!value) {
      return std::nullopt;
    }
    values[i] = *value;
    text.remove_prefix(comma == std::string_view::npos ? text.size() : comma + 1);
  }
  const travel_box box{values[0], values[1], values[2], values[3]};
  if (box.x_min > box.x_max || box.y_min > box.y_max) {
    return std::nullopt;
  }
  return box;
}

step_range steps_within(double min_mm, double max_mm, const axis_config& axis) {
  constexpr std::int64_t far = far_steps;
  if (axis_stands_still(axis)) {
    return {-far, far};
  }
  const auto inside = [&](std::int64_t p) {
    const double mm = steps_to_mm(p, axis);
    return mm >= min_mm && mm <= max_mm;
  };
  // The millimetres grow (or shrink, for a negative calibration) with the
  // position, so the positions inside are one run of integers. Its ends
  // are found near the exact quotients, a few steps either way absorbing
  // the rounding of the conversion.
  const double mm_per_step = steps_to_mm(1, axis);
  double a = min_mm / mm_per_step;
  double b = max_mm / mm_per_step;
  if (a > b) {
    std::swap(a, b);
  }
  const auto clamp = [&](double v) {
    return static_cast<std::int64_t>(std::fmax(std::fmin(v, static_cast<double>(far)),
                                               -static_cast<double>(far)));
  };
  const std::int64_t low_guess = clamp(std::floor(a));
  const std::int64_t high_guess = clamp(std::ceil(b));
  step_range range{low_guess - 2, high_guess + 2};
  while (range.low <= low_guess + 2 && !inside(range.low)) {
    ++range.low;
  }
  while (range.high >= high_guess - 2 && !inside(range.high)) {
    --range.high;
  }
  if (!inside(range.low) || !inside(range.high)) {
    return {1, 0};
  }
  return range;
}
