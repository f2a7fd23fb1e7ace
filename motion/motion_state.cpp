// The run's motion state: steps per millimetre, the axes' delays and the
// tracked position at the origin, with the checks that refuse a
// calibration or delay no run can use.
#include "motion_state.h"

#include <cmath>
#include <limits>

#include "pacing_delay.h"
#include "run_exit.h"

namespace {

// Whether the conversion to int32, which truncates, has a value: false
// beyond the 32-bit range and for NaN.
bool fits_int32(double value) { return value > -2147483649.0 && value < 2147483648.0; }

// Y's delay before its conversion to int32: delay x (kx / ky) + 0.5.
double scaled_delay_y_unconverted(double ratio, std::int32_t delay) { return delay * ratio + 0.5; }

// 200 steps over 5 mm give 40. A zero mm gives an infinity, or NaN when steps is 0 too;
// check_motion_setup refuses both through isfinite.
double steps_per_mm(const axis_config& axis) { return static_cast<double>(axis.steps) / axis.mm; }

}  // namespace

// With kx 80, ky 40 and delay 100 the ratio is 2, and 200.5 truncates to 200. Truncation goes
// towards zero, so delay -100 gives -199.5 and then -199.
std::int32_t scaled_delay_y(double kx, double ky, std::int32_t delay) {
  const double ratio = kx / ky;
  if (ratio >= 1.0) {
    return static_cast<std::int32_t>(scaled_delay_y_unconverted(ratio, delay));
  }
  return delay;
}

// The order matters: the ratio is formed only from finite quotients, and the scaled delay only
// from a ratio and a delay that have passed.
motion_refusal check_motion_setup(const machine_config& config, std::int32_t delay) {
  const double kx = steps_per_mm(config.x);
  const double ky = steps_per_mm(config.y);
  if (!std::isfinite(kx)) {
    return motion_refusal::kx_not_finite;
  }
  if (!std::isfinite(ky)) {
    return motion_refusal::ky_not_finite;
  }
  const double ratio = kx / ky;
  // Only positive infinity exceeds the largest double, as when kx is 40 and ky is 0.
  if (ratio > std::numeric_limits<double>::max()) {
    return motion_refusal::ratio_not_finite;
  }
  // pace multiplies the delay by 1000 in 32 bits: 2147483 units give 2147483000, which fits, while
  // one unit more would overflow.
  if (delay < -max_delay_units || delay > max_delay_units) {
    return motion_refusal::delay_out_of_range;
  }
  if (ratio >= 1.0) {
    const double scaled = scaled_delay_y_unconverted(ratio, delay);
    // Tested before the cast, because converting a double outside the int32 range is undefined
    // behaviour.
    if (!fits_int32(scaled)) {
      return motion_refusal::delay_y_out_of_range;
    }
    const auto delay_y = static_cast<std::int32_t>(scaled);
    // Fitting 32 bits is not enough: delay 2000000 at ratio 2 scales to 4000000, which pace could
    // not multiply by 1000.
    if (delay_y < -max_delay_units || delay_y > max_delay_units) {
      return motion_refusal::delay_y_out_of_range;
    }
  }
  return motion_refusal::none;
}

// Each refusal case ends in end_run, which does not return, so no case falls through and the state
// below is built only from accepted values.
motion_state motion_setup(const machine_config& config, std::int32_t delay) {
  switch (check_motion_setup(config, delay)) {
    case motion_refusal::none:
      break;
    case motion_refusal::kx_not_finite:
      end_run(
          "\n\nSteps per millimetre of X (stepsx / mmx) is not a finite number. "
          "Program terminated.\n\n");
    case motion_refusal::ky_not_finite:
      end_run(
          "\n\nSteps per millimetre of Y (stepsy / mmy) is not a finite number. "
          "Program terminated.\n\n");
    case motion_refusal::ratio_not_finite:
      end_run(
          "\n\nSteps per millimetre of Y is 0, or too small beside X's: the Y delay "
          "cannot be scaled. Program terminated.\n\n");
    case motion_refusal::delay_out_of_range:
      end_run(
          "\n\nStepper motor delay out of range (-2147483 to 2147483 delay units). "
          "Program terminated.\n\n");
    case motion_refusal::delay_y_out_of_range:
      end_run(
          "\n\nStepper motor delay scaled for the Y axis out of range "
          "(-2147483 to 2147483 delay units). Program terminated.\n\n");
  }
  motion_state state;
  state.kx = steps_per_mm(config.x);
  state.ky = steps_per_mm(config.y);
  state.delay_x = delay;
  state.delay_y = scaled_delay_y(state.kx, state.ky, delay);
  state.pos_x = 0.0;
  state.pos_y = 0.0;
  state.dir_x = config.x.dir;
  state.dir_y = config.y.dir;
  state.pacing_total = 0.0;
  return state;
}
