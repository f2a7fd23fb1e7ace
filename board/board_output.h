// The output of a run on the table: every library call goes to the board,
// every wait is performed, the walks print their progress lines. The only
// code of the system that calls the board's library.
#pragma once

#include <cstdint>

#include "digital_output_library.h"
#include "machine_config.h"
#include "motion_state.h"
#include "pacing_delay.h"
#include "port_wiring.h"

struct board_output {
  static constexpr bool on_the_table = true;

  // Library results are not read; the library reports its own faults.
  void declare_revision(float revision) { cbDeclareRevision(&revision); }
  void error_handling(int reporting, int handling) { cbErrHandling(reporting, handling); }
  void configure_port(int board, int port, int direction) {
    cbDConfigPort(board, port, direction);
  }
  void bit_out(stepper_port::line line, int level) {
    cbDBitOut(stepper_port::board, stepper_port::port, line, level);
  }

  void walk_begins(const machine_config&) {}
  void walk_ends() {}
  void segment_begins() {}
  void pace(double& pacing_total, std::int32_t delay_units) { ::pace(pacing_total, delay_units); }
  void dwell(double seconds);

  // A segment too long for the engine, or of no defined length: the drivers
  // are switched off, since the direction lines are no longer at rest, and
  // the run ends with a message.
  [[noreturn]] void stop_overlong_segment();
};

// The engine on the board: moves the tool to the target, in motor steps. A
// segment longer than max_segment_steps or of no defined length stops the
// run: the drivers are switched off and the run ends with a message.
void step_segment(motion_state& state, double target_x, double target_y);
