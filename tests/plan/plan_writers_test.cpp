// The plan written as CSV and as a picture of speed over time.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "plan_writers.h"

namespace {

// Two moves on a table: 10 mm at 2 mm/s² from rest to 4 mm/s and down to
// 2 mm/s; then 1 mm from 2 mm/s to rest, peaking where the ramps meet.
motion_plan two_moves() {
  motion_plan plan;
  plan.moves.push_back({10.0, 0.0, 4.0, 2.0, 2.0, 0.0, 12});
  plan.moves.push_back({1.0, 2.0, 2.0, 0.0, 2.0, 4.0, 13});
  plan.duration_s = 5.0;
  return plan;
}

TEST(PlanWriters, CsvHasOneRowPerMove) {
  std::ostringstream out;
  write_plan_csv(out, two_moves());
  // The first move: 4 mm up (2 s), 3 mm at 4 mm/s (0.75 s), 3 mm down to
  // 2 mm/s (1 s). The second brakes from 2 mm/s over its 1 mm (1 s).
  EXPECT_EQ(out.str(),
            "line,length_mm,entry_mm_s,cruise_mm_s,exit_mm_s,start_s,time_s\n"
            "12,10,0,4,2,0,3.75\n"
            "13,1,2,2,0,4,1\n");
}

// The points of the SVG's polyline, in picture units.
std::vector<std::pair<double, double>> polyline_points(const std::string& svg) {
  const std::string marker = "<polyline fill=\"none\" stroke=\"steelblue\" points=\"";
  std::istringstream points(svg.substr(svg.find(marker) + marker.size()));
  std::vector<std::pair<double, double>> result;
  double x = 0.0;
  double y = 0.0;
  char comma = 0;
  while (points >> x >> comma >> y && comma == ',') {
    result.emplace_back(x, y);
  }
  return result;
}

TEST(PlanWriters, SpeedPictureFollowsTheRamps) {
  std::ostringstream out;
  write_speed_svg(out, two_moves());
  const std::string svg = out.str();
  EXPECT_EQ(svg.rfind("<svg ", 0), 0u);
  EXPECT_NE(svg.find("4 mm/s</text>"), std::string::npos) << "the top speed's label";
  EXPECT_NE(svg.find(">5.000 s</text>"), std::string::npos) << "the duration's label";
  // The picture is 800 by 300 with a margin of 40: t = 0 at x 40, t = 5 s at
  // x 760; 0 mm/s at y 260, 4 mm/s at y 40. Each move gives its start,
  // the cruise's ends and its end.
  const std::vector<std::pair<double, double>> expected = {
      {40, 260},  {40, 260},  {328, 40},  {436, 40},  {580, 150},
      {616, 150}, {616, 150}, {616, 150}, {760, 260},
  };
  const auto points = polyline_points(svg);
  ASSERT_EQ(points.size(), expected.size());
  for (std::size_t k = 0; k < points.size(); ++k) {
    EXPECT_NEAR(points[k].first, expected[k].first, 1e-6) << "point " << k;
    EXPECT_NEAR(points[k].second, expected[k].second, 1e-6) << "point " << k;
  }
}

}  // namespace
