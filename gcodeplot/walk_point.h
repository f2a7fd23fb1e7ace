// The exact point a G-code walk has reached, as a resumption needs it:
// the move under way (or the next), the chords of it made, and the point
// of the next chord's spread (exact_step.h). Everything else (where that
// chord began, where the tool stands, where the move began in
// millimetres) follows from the program and the calibration.
#pragma once

#include <cstddef>
#include <cstdint>

#include "exact_step.h"

struct walk_point {
  std::size_t move = 0;
  std::int64_t chord = 0;
  segment_point within;

  bool operator==(const walk_point&) const = default;
};
