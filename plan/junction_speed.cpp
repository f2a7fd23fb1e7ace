// The junction-deviation rule.
#include "junction_speed.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "move_limits.h"

double junction_speed(plan_direction arriving, plan_direction leaving, const motion_limits& limits) {
  // Rounding can carry the product of two unit vectors just past -1, where the square root below
  // would give NaN.
  const double cos_turn = std::clamp(arriving.x * leaving.x + arriving.y * leaving.y, -1.0, 1.0);
  // sin(theta/2) of the inside angle theta = pi - turn: cos(turn/2).
  const double sin_half_inside = std::sqrt(0.5 * (1.0 + cos_turn));
  const double change_x = leaving.x - arriving.x;
  const double change_y = leaving.y - arriving.y;
  const double change = std::hypot(change_x, change_y);
  // Straight on, the divisions below would be by 0.
  if (sin_half_inside >= 1.0 || change == 0.0) {
    return std::numeric_limits<double>::infinity();
  }
  const double acceleration = acceleration_along({change_x / change, change_y / change}, limits);
  // At a right angle sin_half_inside is about 0.707 and the radius about 2.41 times the deviation;
  // a reversal gives 0.
  const double radius = limits.junction_deviation_mm * sin_half_inside / (1.0 - sin_half_inside);
  return std::sqrt(acceleration * radius);
}
