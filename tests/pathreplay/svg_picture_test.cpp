// The picture's geometry: the numbers of the path data, the grid, the
// frame and the scale.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "svg_picture.h"

namespace {

using namespace pathreplay;

TEST(SvgPicture, DecimalTextIsShortAndExact) {
  struct row {
    std::int64_t count;
    int decimals;
    const char* text;
  };
  // The count is in units of the last decimal, so 1490 with 3 decimals is 1.490. Zeros at the end
  // go, then a bare point, and so does the 0 before the point: -12 with 3 decimals gives -.012,
  // and 100 with 2 gives 1.
  for (const row& r : {row{1490, 3, "1.49"}, row{-12, 3, "-.012"}, row{2000, 3, "2"},
                       row{0, 3, "0"}, row{-5, 0, "-5"}, row{1, 6, ".000001"},
                       row{-1234567, 2, "-12345.67"}, row{100, 2, "1"}}) {
    EXPECT_EQ(decimal_text(r.count, r.decimals), r.text) << r.count << " " << r.decimals;
  }
}

TEST(SvgPicture, CoordinatesResolveAQuarterOfTheSmallerStep) {
  struct row {
    mm_per_step scale;
    int decimals;
  };
  // A quarter of 0.0125 mm is 0.003125 mm, which thousandths resolve and hundredths do not, hence
  // 3. A quarter of 10 mm is 2.5 mm, so whole millimetres do. The sign of a scale plays no part,
  // and the 1e-9 row stops at 6 decimals.
  for (const row& r : {row{{0.0125, 0.0125}, 3}, row{{0.005, 0.5}, 3}, row{{0.5, -0.5}, 1},
                       row{{10.0, 20.0}, 0}, row{{1e-9, 1.0}, 6}}) {
    EXPECT_EQ(path_decimals(r.scale), r.decimals) << r.scale.x << " " << r.scale.y;
  }
}

// Sums the h and v moves of path data that starts "M0 0".
void add_up(const std::string& data, double& x, double& y) {
  ASSERT_EQ(data.substr(0, 4), "M0 0");
  x = 0.0;
  y = 0.0;
  const char* at = data.c_str() + 4;
  while (*at != '\0') {
    const char command = *at++;
    char* end = nullptr;
    // strtod stops at the next command letter, which makes end both the proof that a number was
    // read and the place where the next move begins.
    const double value = std::strtod(at, &end);
    ASSERT_NE(end, at) << "no number after " << command;
    (command == 'h' ? x : y) += value;
    ASSERT_TRUE(command == 'h' || command == 'v') << command;
    at = end;
  }
}

TEST(SvgPicture, RoundingNeverAddsUpAlongThePath) {
  // A staircase of single steps of 0.0125 mm, drawn to 0.001 mm: each move
  // alone is rounded, yet the pen ends where the tool ended.
  step_path path;
  for (int i = 0; i < 10000; ++i) {
    path.step(axis::x, 1);
    path.step(axis::y, -1);
  }
  const mm_per_step scale{0.0125, 0.0125};
  std::string data;
  write_path_data(path, scale, path_decimals(scale),
                  [&](std::string_view text) { data += text; });
  double x = 0.0;
  double y = 0.0;
  add_up(data, x, y);
  // 10000 steps of 0.0125 mm are 125 mm. Had each move been rounded by itself to .013, the sum
  // would be 130 mm.
  EXPECT_NEAR(x, 125.0, 1e-6);
  EXPECT_NEAR(y, 125.0, 1e-6);  // SVG's y runs down
  // Each move is the difference of two rounded positions: 0.0125 mm rounds to .013, and the next
  // position, 0.025 mm, leaves .012 to go. The 24 characters are M0 0 and four moves of five
  // characters.
  EXPECT_EQ(data.substr(0, 24), "M0 0h.013v.013h.012v.012");
}

TEST(SvgPicture, GridSpacingGivesAFewRoundLines) {
  struct row {
    double span;
    double grid;
  };
  // The spacings are 1, 2 or 5 times a power of ten. For a span of 36, 5 gives 7.2 lines, where 2
  // would give 18 and 10 only 3.6.
  for (const row& r : {row{9.8, 2.0}, row{36.0, 5.0}, row{100.0, 20.0}, row{767.0, 100.0},
                       row{0.5, 0.1}, row{0.0, 1.0}}) {
    EXPECT_DOUBLE_EQ(grid_spacing(r.span), r.grid) << r.span;
    // A span of 0 still gets a spacing, 1, but has no lines to count.
    if (r.span > 0.0) {
      const double lines = r.span / r.grid;
      EXPECT_GE(lines, 4.0) << r.span;
      EXPECT_LE(lines, 10.0) << r.span;
    }
  }
}

TEST(SvgPicture, TheFrameHoldsThePathAtEqualScale) {
  // Each box is left, right, bottom, top in millimetres, with top the larger number as Y runs up.
  const std::vector<mm_box> extents = {
      {-16.26, 19.69, -13.59, 10.79},  // a spiral
      {0.0, 0.0, 0.0, 0.0},            // no move at all
      {0.0, 200.0, 0.0, 0.0},          // a line along X
      {-5.0, -5.0, -300.0, 2.0},       // a line along Y
  };
  for (const mm_box& e : extents) {
    SCOPED_TRACE(testing::Message() << e.left << " " << e.right << " " << e.bottom << " " << e.top);
    const picture_layout layout = layout_picture(e);
    // Strictly outside on all four sides, so that even a path without a move gets a frame with a
    // width and a height.
    EXPECT_LT(layout.frame.left, e.left);
    EXPECT_GT(layout.frame.right, e.right);
    EXPECT_LT(layout.frame.bottom, e.bottom);
    EXPECT_GT(layout.frame.top, e.top);
    EXPECT_LE(layout.view.left, layout.frame.left);
    EXPECT_GE(layout.view.top, layout.frame.top);
    // Pixels per millimetre alike across and up: no axis is stretched.
    const double across = layout.width_px / (layout.view.right - layout.view.left);
    const double up = layout.height_px / (layout.view.top - layout.view.bottom);
    EXPECT_NEAR(across / up, 1.0, 0.01);
    // The longer side is 900 pixels whatever the extents, and the shorter one follows from the
    // shape of the view.
    EXPECT_EQ(std::max(layout.width_px, layout.height_px), 900);
  }
}

// A path of `steps` steps along each axis, towards +.
step_path square_path(int steps) {
  step_path path;
  for (int i = 0; i < steps; ++i) {
    path.step(axis::x, 1);
  }
  for (int i = 0; i < steps; ++i) {
    path.step(axis::y, 1);
  }
  return path;
}

TEST(SvgPicture, APathItsNumbersCannotHoldIsNotDrawn) {
  // A scale of 4 mm or more draws whole millimetres: 2^62 of them at most.
  constexpr double big = 0x1p60;
  struct row {
    const char* what;
    int steps;
    mm_per_step scale;
    std::optional<picture_fault> fault;
  };
  // The decimals follow the smaller scale. With 2^60 mm on both axes the data is in whole
  // millimetres, and 3 * 2^60 stays below 2^62. In the two rows of 4 steps the other axis has 1
  // mm, whose quarter needs tenths, so 4 * 2^60 mm becomes 10 * 2^62 counts.
  const std::vector<row> rows = {
      {"usual", 1000, {0.0125, 0.005}, std::nullopt},
      {"3 steps of 2^60 mm", 3, {big, big}, std::nullopt},
      {"4 steps of 2^60 mm along X", 4, {big, 1.0}, picture_fault{axis::x, true}},
      {"4 steps of 2^60 mm along Y", 4, {1.0, -big}, picture_fault{axis::y, true}},
      {"1e300 mm per step", 1, {1e300, 1e300}, picture_fault{axis::x, true}},
      {"not a number", 1, {1.0, std::nan("")}, picture_fault{axis::y, true}},
      {"a picture a pixel cannot measure", 1, {1e-310, 1e-309}, picture_fault{axis::x, false}},
      {"the smaller scale is named", 1, {1e-309, -1e-310}, picture_fault{axis::y, false}},
      {"small yet measurable", 1, {1e-300, 1e-300}, std::nullopt},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    const step_path path = square_path(r.steps);
    const std::optional<picture_fault> fault = picture_fault_of(path, r.scale);
    // Fatal, because the code below dereferences both optionals when there is a fault.
    ASSERT_EQ(fault.has_value(), r.fault.has_value());
    std::string svg;
    const auto out = [&](std::string_view text) { svg += text; };
    if (!fault) {
      write_picture(path, r.scale, "t", out);
      EXPECT_TRUE(svg.ends_with("</svg>\n"));
      continue;
    }
    EXPECT_EQ(fault->along, r.fault->along);
    EXPECT_EQ(fault->too_large, r.fault->too_large);
    // write_picture refuses the same path and scale that picture_fault_of reports, so a caller can
    // ask first and avoid the exception.
    EXPECT_THROW(write_picture(path, r.scale, "t", out), std::invalid_argument);
    EXPECT_EQ(svg, "");  // refused before any output
    if (fault->too_large) {  // the path data alone has no pixels to measure
      EXPECT_THROW(write_path_data(path, r.scale, path_decimals(r.scale), out),
                   std::invalid_argument);
      EXPECT_EQ(svg, "");
    }
  }
}

// Travel 2 steps +X, draw 3 steps -Y, travel 1 step -X, draw 1 step +X,
// at 1 mm per step.
step_path lifted_path() {
  step_path path;
  path.steps(axis::x, 1, 2);
  path.set_tool_down(true);
  path.steps(axis::y, -1, 3);
  path.set_tool_down(false);
  path.step(axis::x, -1);
  path.set_tool_down(true);
  path.step(axis::x, 1);
  return path;
}

std::string path_data(const step_path& path, path_part part) {
  std::string data;
  // At 1 mm per step and no decimals, the numbers in the data are step counts.
  write_path_data(path, {1.0, 1.0}, 0, [&](std::string_view text) { data += text; }, part);
  return data;
}

TEST(SvgPicture, EachPartOfALiftedPathStartsWhereTheToolIs) {
  const step_path path = lifted_path();
  // The whole path ignores the lifts and needs one M. The step back and the step forth stay two
  // moves, h-1h1, and do not cancel.
  EXPECT_EQ(path_data(path, path_part::whole), "M0 0h2v3h-1h1");
  // Each stroke opens with an M at the absolute position reached by the travel left out, with Y
  // negated: the second starts at step (1, -3), hence M1 3.
  EXPECT_EQ(path_data(path, path_part::drawn), "M2 0v3M1 3h1");
  EXPECT_EQ(path_data(path, path_part::travel), "M0 0h2M2 3h-1");
}

TEST(SvgPicture, TravelIsDrawnApartOnlyWhenTheToolWasLowered) {
  struct row {
    const char* what;
    step_path path;
    int path_elements;
    bool legend;
  };
  step_path never_lowered;
  never_lowered.steps(axis::x, 1, 2);
  never_lowered.steps(axis::y, -1, 3);
  step_path lowered_after_the_moves = never_lowered;
  // Lowering the tool with no step after it draws nothing, yet it makes the earlier steps count as
  // travel, so this row has a legend but no strokes.
  lowered_after_the_moves.set_tool_down(true);
  const row rows[] = {
      {"no lift: one path, no legend for travel", never_lowered, 1, false},
      {"a lift: travel and strokes apart", lifted_path(), 2, true},
      {"lowered after every move: travel only", lowered_after_the_moves, 1, true},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    std::string svg;
    write_picture(r.path, {1.0, 1.0}, "t", [&](std::string_view text) { svg += text; });
    const auto count = [&](const std::string& text) {
      int found = 0;
      for (std::size_t at = svg.find(text); at != std::string::npos; at = svg.find(text, at + 1)) {
        ++found;
      }
      return found;
    };
    // The grid is a path too.
    EXPECT_EQ(count("<path "), 1 + r.path_elements);
    EXPECT_EQ(count("stroke-dasharray"), r.legend ? 1 : 0);
    EXPECT_EQ(count("</tspan> travel"), r.legend ? 1 : 0);
    if (!r.legend) {
      // The closing quote is part of the text sought, so the data must end there and hold the
      // whole path in one element.
      EXPECT_EQ(count("d=\"M0 0h2v3\""), 1);
    }
  }
}

}  // namespace
