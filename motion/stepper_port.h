// The motor port: eight output lines of port 10 on board 0, wired to the X
// and Y stepper drivers. This is the one place that knows the wiring; every
// other part of the system names lines through it.
#pragma once

namespace stepper_port {

// The wiring table: line numbers as passed to the library.
enum line : int {
  X_STEP = 0,  // X step line: rests low, one pulse per step
  X_DIR = 1,   // X direction line: written before each segment's pulses
  X_ON = 2,    // X driver enable: high from power-up to power-down
  Y_STEP = 3,  // Y step line
  Y_DIR = 4,   // Y direction line
  Y_ON = 5,    // Y driver enable
  SPARE_6 = 6, // not connected: only ever written low
  SPARE_7 = 7, // not connected: only ever written low
};

inline constexpr int line_count = 8;

// Each line's name, as traces and replays show it: line_names[X_STEP] is
// "X_STEP".
inline constexpr const char* line_names[line_count] = {
    "X_STEP", "X_DIR", "X_ON", "Y_STEP", "Y_DIR", "Y_ON", "SPARE_6", "SPARE_7"};
inline constexpr int board = 0;
inline constexpr int port = 10;
inline constexpr int direction_output = 1;
inline constexpr float library_revision = 6.1F;
inline constexpr int report_all_errors = 3;
inline constexpr int handling_return_to_caller = 0;

// Declares the revision, switches on the library's own error reporting
// and makes port 10 an output port. Once per process, before any write.
void port_open();

// One write of one line; level is 0 or 1.
void set_line(line which, int level);

// High and at once low again: the pulse lasts one library call.
void step_pulse(line which);

// Lines 0 to 7 low, in ascending order.
void port_all_low();

// All lines low, then X_ON and Y_ON high: the drivers are switched on.
void port_power_up();

// X_ON and Y_ON low, then all lines low: the drivers are switched off.
void port_power_down();

}  // namespace stepper_port
