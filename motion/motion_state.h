// The motion state of a run: what motion_setup derives once from the
// calibration and the delay (the steps per millimetre and the pacing delay
// of each axis), the tool's tracked position, which starts at the origin,
// and the pacing total. Both stepping rules keep the position here.
#pragma once

#include <cstdint>

#include "machine_config.h"

struct motion_state {
  double kx = 0.0;             // X steps per millimetre
  double ky = 0.0;             // Y steps per millimetre
  std::int32_t delay_x = 0;    // delay units after every X pulse
  std::int32_t delay_y = 0;    // delay units after every Y pulse
  double pos_x = 0.0;          // tracked tool position, motor steps (whole
                               // steps under the exact rule)
  double pos_y = 0.0;
  std::int32_t dir_x = 0;      // X_DIR level for a move towards +X
  std::int32_t dir_y = 0;      // Y_DIR level for a move towards +Y
  double pacing_total = 0.0;   // every wait's sum, added twice per pulse
};

// A point of the path in motor steps, as a curve hands it to the engine.
struct step_target {
  double x = 0.0;
  double y = 0.0;
};

// What the set-up refuses, checked in this order.
enum class motion_refusal {
  none,
  kx_not_finite,
  ky_not_finite,
  ratio_not_finite,  // Y's steps per millimetre 0 (or too small) beside X's
  delay_out_of_range,
  delay_y_out_of_range,
};

// The refusal, if any, for this configuration and delay. A pure function.
motion_refusal check_motion_setup(const machine_config& config, std::int32_t delay);

// Y's delay: delay x (kx / ky) + 0.5 truncated when kx / ky is 1.0 or more,
// the delay itself otherwise. Only valid when check_motion_setup passed.
std::int32_t scaled_delay_y(double kx, double ky, std::int32_t delay);

// Derives the run's motion state; a refused configuration or delay ends
// the run with a message before anything moves.
motion_state motion_setup(const machine_config& config, std::int32_t delay);
