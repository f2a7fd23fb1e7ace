// Small programs for the planner's tests, built as a walk would build them:
// straight moves and arcs from where the last move ended.
#pragma once

#include <cmath>
#include <vector>

#include "plan_records.h"

struct program_builder {
  double x = 0.0;
  double y = 0.0;
  std::vector<plan_request> moves;
  bool rest_next = false;

  void line_to(double to_x, double to_y, double speed) {
    plan_request move;
    move.length_mm = std::hypot(to_x - x, to_y - y);
    move.start = {(to_x - x) / move.length_mm, (to_y - y) / move.length_mm};
    move.end = move.start;
    finish(move, speed, to_x, to_y);
  }

  // An arc about (centre_x, centre_y) turning by sweep radians,
  // anticlockwise when sweep > 0.
  void arc_around(double centre_x, double centre_y, double sweep, double speed) {
    const double radius = std::hypot(x - centre_x, y - centre_y);
    const double from = std::atan2(y - centre_y, x - centre_x);
    const double to = from + sweep;
    const double turning = sweep > 0.0 ? 1.0 : -1.0;
    plan_request move;
    move.length_mm = radius * std::fabs(sweep);
    move.start = {-std::sin(from) * turning, std::cos(from) * turning};
    move.end = {-std::sin(to) * turning, std::cos(to) * turning};
    move.arc_radius_mm = radius * turning;
    finish(move, speed, centre_x + radius * std::cos(to), centre_y + radius * std::sin(to));
  }

  // The next move starts from rest (a dwell, a lift change, a pause).
  void stand() { rest_next = true; }

 private:
  void finish(plan_request& move, double speed, double to_x, double to_y) {
    move.speed_mm_s = speed;
    move.rest_before = rest_next;
    move.line = static_cast<int>(moves.size()) + 1;
    rest_next = false;
    moves.push_back(move);
    x = to_x;
    y = to_y;
  }
};
