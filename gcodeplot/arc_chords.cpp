// Arcs as chords: the angles, the chord count and the chord ends.
#include "arc_chords.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

constexpr double full_turn = 6.283185307179586;

}  // namespace

arc_geometry arc_of(double start_x, double start_y, const gcode_move& move) {
  arc_geometry arc;
  arc.centre_x = move.centre_x;
  arc.centre_y = move.centre_y;
  arc.end_x = move.x;
  arc.end_y = move.y;
  arc.start_radius = std::hypot(start_x - arc.centre_x, start_y - arc.centre_y);
  arc.end_radius = std::hypot(move.x - arc.centre_x, move.y - arc.centre_y);
  arc.start_angle = std::atan2(start_y - arc.centre_y, start_x - arc.centre_x);
  const double end_angle = std::atan2(move.y - arc.centre_y, move.x - arc.centre_x);
  double sweep = end_angle - arc.start_angle;
  if (move.kind == gcode_move_kind::arc_ccw) {
    sweep = sweep <= 0.0 ? sweep + full_turn : sweep;
  } else {
    sweep = sweep >= 0.0 ? sweep - full_turn : sweep;
  }
  arc.sweep = sweep;
  return arc;
}

std::int64_t arc_chord_count(const arc_geometry& arc, double tolerance_mm, double shortest_mm) {
  const double largest = std::max(arc.start_radius, arc.end_radius);
  const double smallest = std::min(arc.start_radius, arc.end_radius);
  const double turn = std::fabs(arc.sweep);
  // A chord that spans the angle a passes r (1 - cos(a / 2)) from the arc.
  double by_tolerance = 1.0;
  if (tolerance_mm < largest) {
    by_tolerance = std::ceil(turn / (2.0 * std::acos(1.0 - tolerance_mm / largest)));
  }
  // A chord that spans the angle a at radius r is 2 r sin(a / 2) long.
  double by_length = 1.0;
  if (shortest_mm < 2.0 * smallest) {
    by_length = std::floor(turn / (2.0 * std::asin(shortest_mm / (2.0 * smallest))));
  }
  return static_cast<std::int64_t>(std::max(1.0, std::min(by_tolerance, by_length)));
}

mm_point arc_chord_end(const arc_geometry& arc, std::int64_t k, std::int64_t n) {
  if (k >= n) {
    return {arc.end_x, arc.end_y};
  }
  const double part = static_cast<double>(k) / static_cast<double>(n);
  const double angle = arc.start_angle + arc.sweep * part;
  const double radius = arc.start_radius + (arc.end_radius - arc.start_radius) * part;
  return {arc.centre_x + radius * std::cos(angle), arc.centre_y + radius * std::sin(angle)};
}

double shortest_chord_mm(double kx, double ky) {
  // An axis of 0 steps per millimetre never moves: its step does not count.
  const double step_x = kx != 0.0 ? 1.0 / std::fabs(kx) : 0.0;
  const double step_y = ky != 0.0 ? 1.0 / std::fabs(ky) : 0.0;
  const double coarser = std::max(step_x, step_y);
  return coarser > 0.0 ? coarser : std::numeric_limits<double>::infinity();
}

mm_box arc_box(const arc_geometry& arc) {
  // Every chord end lies at an angle of the sweep and a radius between the
  // two: its coordinates are bounded by the sweep's ends at either radius
  // and by the points of the larger radius at the quarter turns the sweep
  // passes.
  const double largest = std::max(arc.start_radius, arc.end_radius);
  const double smallest = std::min(arc.start_radius, arc.end_radius);
  const double end_angle = arc.start_angle + arc.sweep;
  mm_box box{arc.end_x, arc.end_y, arc.end_x, arc.end_y};
  const auto take = [&](double radius, double angle) {
    const double x = arc.centre_x + radius * std::cos(angle);
    const double y = arc.centre_y + radius * std::sin(angle);
    box = {std::min(box.min_x, x), std::min(box.min_y, y), std::max(box.max_x, x),
           std::max(box.max_y, y)};
  };
  for (const double radius : {smallest, largest}) {
    take(radius, arc.start_angle);
    take(radius, end_angle);
  }
  const double low = std::min(arc.start_angle, end_angle);
  const double high = std::max(arc.start_angle, end_angle);
  for (int quarter = -8; quarter <= 8; ++quarter) {
    const double angle = quarter * (full_turn / 4.0);
    if (angle > low && angle < high) {
      take(largest, angle);
    }
  }
  return box;
}
