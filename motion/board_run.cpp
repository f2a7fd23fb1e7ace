// The plotters' run output, and the engine on it.
#include "board_run.h"

#include "motion_state.h"
#include "run_exit.h"
#include "step_engine.h"
#include "stepper_port.h"

void board_run::stop_overlong_segment() {
  // The drivers go off before the message, because end_run must not return: this function is
  // declared noreturn.
  stepper_port::port_power_down();
  end_run(
      "\n\nA segment of the path is too long for the stepping engine, or not a number "
      "(the limit is 2147483647 steps). Motors switched off. Program terminated.\n\n");
}

void step_segment(motion_state& state, double target_x, double target_y) {
  // board_run has no data members, so a new one for each segment loses nothing.
  board_run run;
  step_segment_through(run, state, target_x, target_y);
}
