// How a stepping rule hands a segment to the run's output: the direction
// writes, then pulses each followed by its axis's wait, or a whole train of
// them along one axis for an output that takes trains. Both rules
// (step_engine.h, exact_step.h) use these calls alone, so an output counts
// the same things whichever rule sent them.
#pragma once

#include <cstdint>

#include "motion_state.h"
#include "run_output.h"
#include "stepper_port.h"

// The delay units waited after a pulse of that step line.
inline std::int32_t delay_after(const motion_state& motion, stepper_port::line step) {
  return step == stepper_port::X_STEP ? motion.delay_x : motion.delay_y;
}

// A segment begins: X_DIR then Y_DIR, each at the calibration's level for
// a move towards + and at the other level otherwise.
template <walk_output Output>
void begin_segment(Output& out, const motion_state& motion, bool towards_plus_x,
                   bool towards_plus_y) {
  using namespace stepper_port;
  out.segment_begins();
  set_line(out, X_DIR, towards_plus_x ? motion.dir_x : 1 - motion.dir_x);
  set_line(out, Y_DIR, towards_plus_y ? motion.dir_y : 1 - motion.dir_y);
}

// One pulse of the step line, then its axis's wait.
template <walk_output Output>
void pulse_and_wait(Output& out, motion_state& motion, stepper_port::line step) {
  if constexpr (follows_iterations<Output>) {
    out.pulse_begins(step);
  }
  stepper_port::step_pulse(out, step);
  if constexpr (follows_iterations<Output>) {
    out.pulse_ends(step);
  }
  out.pace(motion.pacing_total, delay_after(motion, step));
}

// count pulses of one step line, each followed by its wait, in one call.
template <takes_pulse_trains Output>
void pulse_train(Output& out, motion_state& motion, stepper_port::line step, std::int64_t count) {
  out.pulse_train(step, count, motion.pacing_total, delay_after(motion, step));
}
