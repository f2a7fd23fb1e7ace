// The points a walk visits, and the first one visited twice.
#include "visited_points.h"

#include <algorithm>
#include <cstring>

void visited_points::add(double x, double y) {
  // Adding 0.0 turns -0.0 into 0.0, whose bits differ.
  const double px = x + 0.0;
  const double py = y + 0.0;
  point p{};
  std::memcpy(&p.x, &px, sizeof px);
  std::memcpy(&p.y, &py, sizeof py);
  points_.push_back(p);
}

bool visited_points::any_twice() {
  std::sort(points_.begin(), points_.end());
  return std::adjacent_find(points_.begin(), points_.end()) != points_.end();
}
