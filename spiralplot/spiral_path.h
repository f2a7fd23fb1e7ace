// The spiral curve: a linear (Archimedean) elliptical spiral centred on the
// tool's position at the start of the run. Both radii grow with the angle,
// from 0 to the entered maxima over the entered number of revolutions, as a
// chain of straight segments.
//
// The radii and the angle are accumulated by repeated addition, and the
// walk goes on while rx_max > rx (strictly); so a whole-numbered
// segments_total may give one segment more than it says.
#pragma once

#include <cstdint>

#include "motion_state.h"
#include "step_engine.h"

struct spiral_params {
  double rx_max = 0.0;             // mm
  double ry_max = 0.0;             // mm
  double revolutions = 0.0;        // turns
  std::int32_t lines_per_rev = 0;  // straight segments per turn
  std::int32_t delay = 0;          // delay units
};

struct spiral_state {
  double d_v = 0.0;             // angle step per segment, rad
  double segments_total = 0.0;  // lines_per_rev x revolutions, unrounded
  double d_rx = 0.0;            // radius steps per segment, mm
  double d_ry = 0.0;
  double v = 0.0;               // angle of the last target point, rad
  double rx = 0.0;              // radii of the last target point, mm
  double ry = 0.0;
  std::int32_t segments_done = 0;
};

struct spiral_path {
  spiral_params params;
  spiral_state state;
};

// Most segments a walk may need, as rx_max / d_rx counts them: the 32-bit
// count less a margin for the rounding of the accumulated radius, which
// may make the walk some hundreds of segments longer than that quotient.
inline constexpr double max_spiral_segments = 2147483647.0 - 2048.0;

enum class spiral_refusal { none, no_segments, too_many_segments };

// The set-up quantities (no motion state needed for the check), and what
// the walk would make of them.
spiral_state spiral_setup(const spiral_params& params);
spiral_refusal check_spiral(const spiral_params& params, const spiral_state& state);

// One pass of the walk is made while this holds.
inline bool spiral_walk_goes_on(const spiral_params& params, const spiral_state& state) {
  return params.rx_max > state.rx;
}

// The geometry of the walk, free of I/O. spiral_advance makes the state
// that of the next segment: one segment more, the radii and the angle each
// grown by one step (by addition, never recomputed). spiral_target is that
// segment's end point in motor steps, the products formed in the order
// cos(v) x (kx x rx) and sin(v) x (ky x ry): the spiral is centred on the
// start position, the origin of the steps.
void spiral_advance(spiral_state& state);
step_target spiral_target(const spiral_state& state, double kx, double ky);

// "%6d v: ... ry: %9.3f\n": segments so far, the angle, the tracked
// position (steps) and the radii (mm) before the next segment; shown at
// once, whatever the output is.
void print_spiral_progress(const spiral_state& state, const motion_state& motion);

// The walk: while the walk goes on, a progress line every 20 segments (the
// first before any), then one segment further and its end point to the
// engine. The output decides where the writes and waits go.
template <run_output Output>
void spiral_walk_through(Output& out, const spiral_params& params, spiral_state& state,
                         motion_state& motion) {
  while (spiral_walk_goes_on(params, state)) {
    if constexpr (Output::on_the_table) {
      if (state.segments_done % 20 == 0) {
        print_spiral_progress(state, motion);
      }
    }
    spiral_advance(state);
    const step_target target = spiral_target(state, motion.kx, motion.ky);
    step_segment_through(out, motion, target.x, target.y);
  }
}

// The dialogue, the set-up with its checks, and the closing line.
std::int32_t spiral_dialogue(spiral_params& params);
void spiral_curve_setup(spiral_path& spiral);
void spiral_closing(const spiral_path& spiral, const motion_state& motion);
