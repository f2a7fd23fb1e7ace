// Time and speed along a trapezoid.
#include "move_timing.h"

#include <algorithm>
#include <cmath>

move_phases phases_of(const planned_move& move) {
  const double twice_a = 2.0 * move.acceleration_mm_s2;
  const double cruise_squared = move.cruise_mm_s * move.cruise_mm_s;
  // Rounding may leave the ramps a hair longer than the move: the cruise
  // takes no less than nothing.
  move_phases phases;
  phases.accelerating_mm = std::clamp(
      (cruise_squared - move.entry_mm_s * move.entry_mm_s) / twice_a, 0.0, move.length_mm);
  phases.decelerating_mm =
      std::clamp((cruise_squared - move.exit_mm_s * move.exit_mm_s) / twice_a, 0.0,
                 move.length_mm - phases.accelerating_mm);
  phases.cruising_mm = move.length_mm - phases.accelerating_mm - phases.decelerating_mm;
  return phases;
}

namespace {

// Speed after distance d along a ramp that starts at speed v0 and gains
// (gain > 0) or loses speed at acceleration a.
double ramp_speed(double v0, double a, double d, double gain) {
  return std::sqrt(std::max(0.0, v0 * v0 + gain * 2.0 * a * d));
}

}  // namespace

double speed_at(const planned_move& move, double s) {
  const move_phases phases = phases_of(move);
  const double a = move.acceleration_mm_s2;
  s = std::clamp(s, 0.0, move.length_mm);
  if (s < phases.accelerating_mm) {
    return ramp_speed(move.entry_mm_s, a, s, 1.0);
  }
  const double slowing_from = phases.accelerating_mm + phases.cruising_mm;
  if (s <= slowing_from) {
    return move.cruise_mm_s;
  }
  return ramp_speed(move.cruise_mm_s, a, s - slowing_from, -1.0);
}

double time_at(const planned_move& move, double s) {
  const move_phases phases = phases_of(move);
  const double a = move.acceleration_mm_s2;
  const double cruise = move.cruise_mm_s;
  if (move.length_mm <= 0.0) {
    return 0.0;
  }
  s = std::clamp(s, 0.0, move.length_mm);
  if (s < phases.accelerating_mm) {
    return (ramp_speed(move.entry_mm_s, a, s, 1.0) - move.entry_mm_s) / a;
  }
  const double accelerating_s = (cruise - move.entry_mm_s) / a;
  const double slowing_from = phases.accelerating_mm + phases.cruising_mm;
  if (s <= slowing_from) {
    return accelerating_s + (s - phases.accelerating_mm) / cruise;
  }
  const double cruising_s = phases.cruising_mm / cruise;
  const double speed = ramp_speed(cruise, a, s - slowing_from, -1.0);
  return accelerating_s + cruising_s + (cruise - speed) / a;
}
