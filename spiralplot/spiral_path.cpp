// The spiral's dialogue, set-up with its checks, geometry, progress and closing lines.
#include "spiral_path.h"

#include <cmath>
#include <cstdio>

#include "console_input.h"
#include "delay_prompt.h"
#include "run_exit.h"

// Fills params in place. No range is applied here: values that make no walkable spiral are caught
// later, in spiral_curve_setup. The delay is both stored and returned.
std::int32_t spiral_dialogue(spiral_params& params) {
  std::fputs("\nSpiral Curve\n", stdout);
  std::fputs("------------\n\n", stdout);
  params.rx_max = ask_double("Input max spiral radius x (float mm): ");
  params.ry_max = ask_double("Input max spiral radius y (float mm): ");
  params.revolutions = ask_double("\nInput number of spiral revolutions (float): ");
  params.lines_per_rev = ask_int32("\nInput number of straight lines per revolution (int 200): ");
  params.delay = ask_stepper_delay();

  std::fputs("\n\n", stdout);
  std::printf("Spiral radius x:       %9.3lf mm\n", params.rx_max);
  std::printf("Spiral radius y:       %9.3lf mm\n", params.ry_max);
  std::printf("Spiral revolutions:  %9.3lf\n", params.revolutions);
  std::printf("Lines per rev:       %6d\n", params.lines_per_rev);
  echo_stepper_delay(params.delay);
  return params.delay;
}

spiral_state spiral_setup(const spiral_params& params) {
  spiral_state state;
  // The divisor is converted to double, so 0 lines per turn does not trap as an integer division
  // would; check_spiral refuses it afterwards. 200 lines give about 0.0314 rad.
  state.d_v = 6.283185307179586 / params.lines_per_rev;
  state.segments_total = params.lines_per_rev * params.revolutions;
  // Both radii share one segment count, so they reach their maxima together: 50 mm over 200 lines
  // x 2 turns is 400 segments of 0.125 mm.
  state.d_rx = params.rx_max / state.segments_total;
  state.d_ry = params.ry_max / state.segments_total;
  state.v = 0.0;
  state.rx = 0.0;
  state.ry = 0.0;
  state.segments_done = 0;
  return state;
}

spiral_refusal check_spiral(const spiral_params& params, const spiral_state& state) {
  // Negated so that a not-a-number total is refused along with zero and negative ones.
  if (!(state.segments_total > 0.0)) {
    return spiral_refusal::no_segments;
  }
  // With rx still 0 after set-up, this catches an rx_max of 0 or less. It must come before the
  // step test below, which would refuse such a spiral for its d_rx instead of letting it end
  // without a segment.
  if (!spiral_walk_goes_on(params, state)) {
    return spiral_refusal::none;  // no segment at all
  }
  // The walk ends after about rx_max / d_rx additions; a radius step that
  // vanished, or too small a one, would make it endless or too long.
  if (!(state.d_rx > 0.0) || params.rx_max / state.d_rx > max_spiral_segments) {
    return spiral_refusal::too_many_segments;
  }
  return spiral_refusal::none;
}

// Must run before the walk: it puts the count, angle and radii back to 0 and derives the steps
// that spiral_advance adds.
void spiral_curve_setup(spiral_path& spiral) {
  spiral.state = spiral_setup(spiral.params);
  switch (check_spiral(spiral.params, spiral.state)) {
    case spiral_refusal::none:
      return;
    case spiral_refusal::no_segments:
      end_run(
          "\n\nThe spiral has no segments: lines per revolution times revolutions "
          "must be above 0. Program terminated.\n\n");
    case spiral_refusal::too_many_segments:
      end_run(
          "\n\nThe spiral would need more segments than a walk may make (2147481599: "
          "2147483647 less a margin for rounding). Program terminated.\n\n");
  }
}

namespace {

// The format is not a literal here, so callers must keep to this argument order: one int, then
// five doubles.
void print_spiral_line(const char* format, const spiral_state& s, const motion_state& motion) {
  std::printf(format, s.segments_done, s.v, motion.pos_x, motion.pos_y, s.rx, s.ry);
}

}  // namespace

// All four values move together, so the count, angle and radii describe the same point. Only rx
// decides when the walk ends; ry just follows.
void spiral_advance(spiral_state& s) {
  s.segments_done = s.segments_done + 1;
  s.rx = s.d_rx + s.rx;
  s.ry = s.d_ry + s.ry;
  s.v = s.d_v + s.v;
}

// At v = 0 the whole offset lies on X: kx 80 and rx 10 give (800, 0). A quarter turn on, it lies
// on Y, apart from rounding.
step_target spiral_target(const spiral_state& s, double kx, double ky) {
  return {std::cos(s.v) * (kx * s.rx), std::sin(s.v) * (ky * s.ry)};
}

void print_spiral_progress(const spiral_state& state, const motion_state& motion) {
  print_spiral_line("%6d v: %9.5f x: %9.3f y: %9.3f rx: %9.3f ry: %9.3f\n", state, motion);
  // Shown as the tool gets there, also when the output goes to a pipe or a
  // file rather than a console.
  std::fflush(stdout);
}

// Reports the last segment made, which the progress lines leave out: after 45 segments they have
// shown 0, 20 and 40, and this line shows 45.
void spiral_closing(const spiral_path& spiral, const motion_state& motion) {
  print_spiral_line("%5d v: %9.5f x: %9.3f y: %9.3f rx: %9.3f ry: %9.3f\n\n", spiral.state, motion);
}
