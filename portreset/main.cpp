// portreset: drives every line of the motor port low, switching the
// stepper drivers off. Reads nothing, prints nothing, always exits 0.
#include "board_output.h"
#include "stepper_port.h"

int main() {
  board_output board;
  stepper_port::port_open(board);
  stepper_port::port_all_low(board);
  return 0;
}
