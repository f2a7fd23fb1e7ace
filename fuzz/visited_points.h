// The points a walk visits, to find one visited twice. Kept out of the
// fuzz targets' coverage instrumentation: it is bookkeeping, not the code
// under test.
#pragma once

#include <cstdint>
#include <vector>

class visited_points {
 public:
  void clear() { points_.clear(); }
  // -0.0 counts as 0.0.
  void add(double x, double y);
  // True when some point was added twice (sorts the points).
  bool any_twice();

 private:
  struct point {
    std::uint64_t x;
    std::uint64_t y;
    auto operator<=>(const point&) const = default;
  };
  std::vector<point> points_;
};
