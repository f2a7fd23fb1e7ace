// Motor steps in millimetres by the calibration, and the calibrations
// that give a path no finite figures.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include "millimetres.h"

namespace {

using namespace pathreplay;

// The third figures, 0 for X and 1 for Y, stay fixed, as the rows below vary steps and millimetres
// alone.
machine_config calibration(std::int32_t steps_x, double mm_x, std::int32_t steps_y, double mm_y) {
  return {{steps_x, mm_x, 0}, {steps_y, mm_y, 1}};
}

// A calibration, and the axis a check names for it (none: it passes).
struct axis_case {
  const char* what;
  machine_config config;
  std::optional<axis> named;
};

// Check is a template parameter so that a lambda with a capture fits too. EXPECT_EQ lets the loop
// go on after a failed row, and the trace names that row.
template <typename Check>
void expect_named(const std::vector<axis_case>& cases, Check check) {
  for (const axis_case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(check(c.config), c.named);
  }
}

TEST(Millimetres, StepsAreMultipliedBeforeDividing) {
  // 49 x (1 / 49) is 0.9999999999999999 in doubles; 49 x 1 / 49 is 1.
  EXPECT_EQ(steps_to_mm(49, {49, 1.0, 0}), 1.0);
  // -1301 x 5 is -6505, and -6505 / 400 is -16.2625.
  EXPECT_EQ(steps_to_mm(-1301, {400, 5.0, 0}), -16.2625);
  const mm_per_step scale = scale_of(calibration(400, 5.0, -200, 1.0));
  EXPECT_EQ(scale.x, 0.0125);
  EXPECT_EQ(scale.y, -0.005);
}

TEST(Millimetres, ACalibrationWithoutFiniteMillimetresPerStepNamesItsAxis) {
  constexpr double inf = std::numeric_limits<double>::infinity();
  // Zero steps or zero millimetres give no usable quotient. 1e-320 / 2147483647 is about 5e-330,
  // below the smallest double above 0, and so becomes 0 although neither figure is 0 itself.
  const std::vector<axis_case> rows = {
      {"usual", calibration(400, 5.0, 200, 1.0), std::nullopt},
      {"negative steps and mm", calibration(-400, 5.0, 200, -1.0), std::nullopt},
      {"absurd yet finite", calibration(1, 1e300, 1, 1e-300), std::nullopt},
      {"stepsx 0", calibration(0, 5.0, 200, 1.0), axis::x},
      {"mmx 0", calibration(400, 0.0, 200, 1.0), axis::x},
      {"mmx not a number", calibration(400, std::nan(""), 200, 1.0), axis::x},
      {"mmx infinite", calibration(400, inf, 200, 1.0), axis::x},
      {"mmx so small the quotient is 0", calibration(2147483647, 1e-320, 200, 1.0), axis::x},
      {"mmy minus infinity", calibration(400, 5.0, 200, -inf), axis::y},
      {"both: X first", calibration(0, 5.0, 0, 1.0), axis::x},
  };
  expect_named(rows, [](const machine_config& c) { return axis_without_scale(c); });
}

TEST(Millimetres, APathBeyondFiniteMillimetresNamesItsAxis) {
  // X from 1 to -2, Y from 0 to 2.
  step_path path(false);
  path.step(axis::x, 1);
  path.step(axis::x, -1);
  path.step(axis::x, -1);
  path.step(axis::x, -1);
  path.step(axis::y, 1);
  path.step(axis::y, 1);
  // X reaches -2, so 1.7e308 mm a step gives -3.4e308, beyond the largest double of about 1.8e308.
  // With 2 steps to 1e308 mm the quotient would fit, but -2 x 1e308 overflows before it is
  // divided. Y reaches 2: 2 x 0.85e308 is 1.7e308 and fits.
  const std::vector<axis_case> rows = {
      {"usual", calibration(400, 5.0, 200, 1.0), std::nullopt},
      {"one step of X near the largest double", calibration(1, 1.7e308, 1, 1.0), axis::x},
      {"its product overflows before the division", calibration(2, 1e308, 1, 1.0), axis::x},
      {"two steps of Y just below the largest double", calibration(1, 1.0, 1, 0.85e308),
       std::nullopt},
      {"two steps of Y beyond", calibration(1, 1.0, 1, 1.7e308), axis::y},
      {"two steps of Y beyond, towards -", calibration(1, 1.0, -1, 1.7e308), axis::y},
  };
  expect_named(rows, [&](const machine_config& c) { return axis_beyond_finite_mm(path, c); });
}

}  // namespace
