// The moves of a program as short text, for tests that compare programs
// move by move.
#pragma once

#include <cmath>
#include <sstream>
#include <string>

#include "gcode_program.h"

// The moves in short: "L 1 x,y" (line, program line, end), "R" rapid,
// "CW"/"CCW" arcs with "@cx,cy", "D 1 s" dwells, "M0 1 x,y" and "M1"
// program stops where the tool stands; coordinates in mm with up to four
// decimals.
inline std::string moves_of(const gcode_program& program) {
  std::ostringstream text;
  text.precision(6);
  const auto mm = [](double value) { return std::round(value * 1e4) / 1e4 + 0.0; };
  for (const gcode_move& m : program.moves) {
    static const char* kinds[] = {"L", "R", "CW", "CCW", "D", "M0", "M1"};
    text << kinds[static_cast<int>(m.kind)] << ' ' << m.line << ' ';
    if (m.kind == gcode_move_kind::dwell) {
      text << m.dwell_seconds;
    } else {
      text << mm(m.x) << ',' << mm(m.y);
      if (is_arc(m.kind)) {
        text << '@' << mm(m.centre_x) << ',' << mm(m.centre_y);
      }
    }
    text << "; ";
  }
  return text.str();
}

