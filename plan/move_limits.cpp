// A move's caps from the limits: the worst direction of its path decides.
#include "move_limits.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <numbers>

namespace {

constexpr double unlimited = std::numeric_limits<double>::infinity();
constexpr double full_turn = 2.0 * std::numbers::pi;

// The directions a move's tangent passes through: from start_angle, turning
// by sweep (anticlockwise when positive). A straight move has a sweep of 0.
struct direction_span {
  double start_angle = 0.0;
  double sweep = 0.0;
};

direction_span span_of(const plan_request& move) {
  const double start_angle = std::atan2(move.start.y, move.start.x);
  if (move.arc_radius_mm == 0.0) {
    return {start_angle, 0.0};
  }
  return {start_angle, move.length_mm / move.arc_radius_mm};
}

bool span_contains(const direction_span& span, double angle) {
  if (std::fabs(span.sweep) >= full_turn) {
    return true;
  }
  double turned = span.sweep >= 0.0 ? angle - span.start_angle : span.start_angle - angle;
  turned = std::fmod(turned, full_turn);
  if (turned < 0.0) {
    turned += full_turn;
  }
  return turned <= std::fabs(span.sweep);
}

// The greatest value of share(angle) over the span, for a share whose
// greatest values lie at the span's ends or at the given peak angles.
template <typename Share>
double greatest_over(const direction_span& span, Share share, std::initializer_list<double> peaks) {
  double greatest = std::max(share(span.start_angle), share(span.start_angle + span.sweep));
  for (double peak : peaks) {
    if (span_contains(span, peak)) {
      greatest = std::max(greatest, share(peak));
    }
  }
  return greatest;
}

// The path's limit from an axis's limit when the axis takes the given share
// of the path's motion.
double path_limit(double axis_limit, double share) {
  return share > 0.0 ? axis_limit / share : unlimited;
}

}  // namespace

double acceleration_along(plan_direction direction, const motion_limits& limits) {
  return std::min(path_limit(limits.acceleration_x, std::fabs(direction.x)),
                  path_limit(limits.acceleration_y, std::fabs(direction.y)));
}

namespace {

// The greatest share of the path's motion each axis takes over the move,
// and the most pulses per millimetre of path.
struct axis_shares {
  double most_x = 0.0;
  double most_y = 0.0;
  double pulses_per_mm = 0.0;
};

axis_shares shares_of(const plan_request& move, const motion_limits& limits) {
  const double kx = limits.steps_per_mm_x;
  const double ky = limits.steps_per_mm_y;
  if (move.arc_radius_mm == 0.0) {
    const double x = std::fabs(move.start.x);
    const double y = std::fabs(move.start.y);
    return {x, y, kx * x + ky * y};
  }
  constexpr double pi = std::numbers::pi;
  const direction_span span = span_of(move);
  const auto x_share = [](double angle) { return std::fabs(std::cos(angle)); };
  const auto y_share = [](double angle) { return std::fabs(std::sin(angle)); };
  const auto pulses_per_mm = [kx, ky](double angle) {
    return kx * std::fabs(std::cos(angle)) + ky * std::fabs(std::sin(angle));
  };
  const double densest = std::atan2(ky, kx);
  return {greatest_over(span, x_share, {0.0, pi}),
          greatest_over(span, y_share, {pi / 2.0, -pi / 2.0}),
          greatest_over(span, pulses_per_mm, {densest, pi - densest, pi + densest, -densest})};
}

}  // namespace

move_caps caps_of_move(const plan_request& move, const motion_limits& limits) {
  const axis_shares shares = shares_of(move, limits);
  move_caps caps;
  caps.acceleration_mm_s2 = std::min(path_limit(limits.acceleration_x, shares.most_x),
                                     path_limit(limits.acceleration_y, shares.most_y));
  double speed = std::min({move.speed_mm_s, path_limit(limits.max_speed_x, shares.most_x),
                           path_limit(limits.max_speed_y, shares.most_y)});
  if (move.arc_radius_mm != 0.0) {
    // Across the path: the normal's x share is the tangent's y share.
    const double across = std::min(path_limit(limits.acceleration_x, shares.most_y),
                                   path_limit(limits.acceleration_y, shares.most_x));
    speed = std::min(speed, std::sqrt(across * std::fabs(move.arc_radius_mm)));
  }
  if (limits.board_call_s > 0.0) {
    double density = shares.pulses_per_mm;
    if (move.pulses > 0 && move.length_mm > 0.0) {
      density = std::max(density, static_cast<double>(move.pulses) / move.length_mm);
    }
    const double board_speed = path_limit(1.0 / (2.0 * limits.board_call_s), density);
    caps.board_bound = board_speed < speed;
    speed = std::min(speed, board_speed);
  }
  caps.speed_mm_s = speed;
  return caps;
}
