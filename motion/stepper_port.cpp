// The port operations: the only caller of the digital-output library.
// Library results are not read; the library reports its own faults.
#include "stepper_port.h"

#include "digital_output_library.h"

namespace stepper_port {

void port_open() {
  float revision = library_revision;
  cbDeclareRevision(&revision);
  cbErrHandling(report_all_errors, handling_return_to_caller);
  cbDConfigPort(board, port, direction_output);
}

void set_line(line which, int level) { cbDBitOut(board, port, which, level); }

void step_pulse(line which) {
  set_line(which, 1);
  set_line(which, 0);
}

void port_all_low() {
  for (int number = 0; number < line_count; ++number) {
    set_line(static_cast<line>(number), 0);
  }
}

void port_power_up() {
  port_all_low();
  set_line(X_ON, 1);
  set_line(Y_ON, 1);
}

void port_power_down() {
  set_line(X_ON, 0);
  set_line(Y_ON, 0);
  port_all_low();
}

}  // namespace stepper_port
