// portreset: drives every line of the motor port low, switching the
// stepper drivers off. Reads nothing, prints nothing, always exits 0.
#include "stepper_port.h"
#include "system_files.h"

int main() {
  keep_standard_streams_open();
  stepper_port::port_open();
  stepper_port::port_all_low();
  return 0;
}
