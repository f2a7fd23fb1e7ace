// The stepper motor delay's prompt and echo line, shared by the figures.
#include "delay_prompt.h"

#include <cstdio>

#include "console_input.h"

std::int32_t ask_stepper_delay() { return ask_int32("\nInput stepper motor delay (int 400): "); }

void echo_stepper_delay(std::int32_t delay) {
  std::printf("Stepper motor delay: %6d delay units\n\n", delay);
}
