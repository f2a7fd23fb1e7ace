// The board output's dwell, its stop at an overlong segment, and the engine on the board.
#include "board_output.h"

#include <chrono>
#include <thread>

#include "run_exit.h"
#include "step_engine.h"
#include "stepper_port.h"

void board_output::dwell(double seconds) {
  if (seconds > 0.0) {
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
  }
}

void board_output::stop_overlong_segment() {
  // Power goes off first, because end_run does not come back.
  stepper_port::port_power_down(*this);
  end_run(
      "\n\nA segment of the path is too long for the stepping engine, or not a number "
      "(the limit is 2147483647 steps). Motors switched off. Program terminated.\n\n");
}

void step_segment(motion_state& state, double target_x, double target_y) {
  board_output board;
  step_segment_through(board, state, target_x, target_y);
}
