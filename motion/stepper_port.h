// The port's operations: setting the library up, single writes, pulses and
// the drivers' power states, each as the sequence of library calls the
// table needs.
//
// They are written once, over the run's output (run_output.h): on the
// table the output is the board (board/board_output.h), in a preview it
// counts and replays the calls. Whatever these sequences are, every output
// sees the same calls.
#pragma once

#include "port_wiring.h"
#include "run_output.h"

namespace stepper_port {

inline constexpr int direction_output = 1;
inline constexpr float library_revision = 6.1F;
inline constexpr int report_all_errors = 3;
inline constexpr int handling_return_to_caller = 0;

// Declares the revision, switches on the library's own error reporting
// and makes port 10 an output port. Once per process, before any write.
template <run_output Output>
void port_open(Output& out) {
  out.declare_revision(library_revision);
  out.error_handling(report_all_errors, handling_return_to_caller);
  out.configure_port(board, port, direction_output);
}

// One write of one line; level is 0 or 1.
template <walk_output Output>
void set_line(Output& out, line which, int level) {
  out.bit_out(which, level);
}

// High and at once low again: the pulse lasts one library call.
template <walk_output Output>
void step_pulse(Output& out, line which) {
  set_line(out, which, 1);
  set_line(out, which, 0);
}

// Lines 0 to 7 low, in ascending order.
template <walk_output Output>
void port_all_low(Output& out) {
  for (int number = 0; number < line_count; ++number) {
    set_line(out, static_cast<line>(number), 0);
  }
}

// All lines low, then X_ON and Y_ON high: the drivers are switched on.
template <walk_output Output>
void port_power_up(Output& out) {
  port_all_low(out);
  set_line(out, X_ON, 1);
  set_line(out, Y_ON, 1);
}

// X_ON and Y_ON low, then all lines low: the drivers are switched off.
template <walk_output Output>
void port_power_down(Output& out) {
  set_line(out, X_ON, 0);
  set_line(out, Y_ON, 0);
  port_all_low(out);
}

}  // namespace stepper_port
