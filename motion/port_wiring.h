// The wiring of the motor port: which of the eight output lines of port 10
// on board 0 does what. The one place that knows a line number; the port's
// operations, the stepping rules, the preview, the replay and the simulated
// board's trace all name lines through it, and none of them needs the code
// that calls the board to do so.
#pragma once

namespace stepper_port {

// Board and port as passed to the library.
inline constexpr int board = 0;
inline constexpr int port = 10;

// The wiring table: line numbers as passed to the library. Lines 0 to 2
// serve the X axis and 3 to 5 the Y axis, each in the order step,
// direction, on.
enum line : int {
  X_STEP = 0,  // X step line: rests low, one pulse per step
  X_DIR = 1,   // X direction line: written before each segment's pulses
  X_ON = 2,    // X driver enable: high from power-up to power-down
  Y_STEP = 3,  // Y step line
  Y_DIR = 4,   // Y direction line
  Y_ON = 5,    // Y driver enable
  SPARE_6 = 6, // not connected: only ever written low
  // The tool lift (a solenoid's or a servo driver's input): high lowers
  // the tool onto the paper, low raises it, so a port with every line low
  // leaves the tool up. Only gcodeplot, on a table whose settings say it
  // has a lift, ever writes it high; on a table without one it is spare.
  TOOL_DOWN = 7,
  SPARE_7 = TOOL_DOWN,  // its name where no lift is fitted, as traces name it
};

inline constexpr int line_count = 8;

// Each line's name, as traces and replays show it: line_names[X_STEP] is
// "X_STEP". Line 7 keeps the name it had before the lift was wired, so
// that traces written before and after read alike.
inline constexpr const char* line_names[line_count] = {
    "X_STEP", "X_DIR", "X_ON", "Y_STEP", "Y_DIR", "Y_ON", "SPARE_6", "SPARE_7"};

}  // namespace stepper_port
