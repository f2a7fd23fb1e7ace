// The stepper motor delay as every figure that asks for it asks and echoes
// it: the prompt in the dialogue and its line in the echo block.
#pragma once

#include <cstdint>

// "\nInput stepper motor delay (int 400): ", the answer read as ask_int32
// reads it (an answer it refuses ends the run).
std::int32_t ask_stepper_delay();

// "Stepper motor delay: %6d delay units\n\n", the echo block's last line.
void echo_stepper_delay(std::int32_t delay);
