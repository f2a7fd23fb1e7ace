// Any bytes as a G-code program. Properties:
//  - the reading is the same whether the text comes at once or in two
//    pieces cut at any byte (the first byte chooses where);
//  - a refused program is "fuzz.nc:LINE: message" with a line number and
//    no moves; an accepted one has at least one straight move or arc;
//  - every move comes from a line read (1 ... lines, never decreasing), its
//    end point lies within the reader's bound, a dwell's time within its
//    bound, an arc's end on the circle through its start (within the
//    tolerance, allowing for the rounding of the centre from R), and the
//    summary counts the moves there are;
//  - a program small enough to walk ends, at one step per millimetre, on
//    its last move's end point rounded to whole steps.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "gcode_path.h"
#include "gcode_reader.h"
#include "run_ended.h"

namespace {

struct position_output {
  static constexpr bool on_the_table = false;
  int level_x = 0;
  int level_y = 0;
  std::int64_t x = 0;
  std::int64_t y = 0;

  void segment_begins() {}
  void bit_out(stepper_port::line line, int level) {
    using namespace stepper_port;
    if (line == X_DIR || line == Y_DIR) {
      (line == X_DIR ? level_x : level_y) = level;
    } else if (line == X_STEP && level == 1) {
      x += level_x == 0 ? 1 : -1;
    } else if (line == Y_STEP && level == 1) {
      y += level_y == 0 ? 1 : -1;
    }
  }
  void pace(double&, std::int32_t) {}
  void dwell(double) {}
};

bool same_moves(const gcode_program& a, const gcode_program& b) {
  if (a.moves.size() != b.moves.size()) {
    return false;
  }
  for (std::size_t k = 0; k < a.moves.size(); ++k) {
    const gcode_move& m = a.moves[k];
    const gcode_move& n = b.moves[k];
    const bool dwell = m.kind == gcode_move_kind::dwell;
    if (m.kind != n.kind || m.line != n.line || !same_bits(m.x, n.x) || !same_bits(m.y, n.y) ||
        !same_bits(dwell ? m.dwell_seconds : m.centre_x, dwell ? n.dwell_seconds : n.centre_x) ||
        !same_bits(m.centre_y, n.centre_y)) {
      return false;
    }
  }
  return true;
}

void check_error(const std::string& error) {
  const std::string_view prefix = "fuzz.nc:";
  FUZZ_CHECK(error.compare(0, prefix.size(), prefix) == 0, "the message does not name the file");
  std::size_t k = prefix.size();
  while (k < error.size() && error[k] >= '0' && error[k] <= '9') {
    ++k;
  }
  FUZZ_CHECK(k > prefix.size() && error.compare(k, 2, ": ") == 0 && error.size() > k + 2,
             "the message has no line number");
}

// Walks the program, when it is short enough, and checks where it ends.
void check_walk(const gcode_program& program) {
  if (check_gcode_steps(program, 1.0, 1.0).line != 0) {
    return;
  }
  double travel = 0.0;
  double x = 0.0;
  double y = 0.0;
  for (const gcode_move& move : program.moves) {
    travel += std::fabs(move.x - x) + std::fabs(move.y - y);
    travel += is_arc(move.kind) ? 8.0 * std::hypot(move.x - move.centre_x, move.y - move.centre_y) : 0.0;
    x = move.x;
    y = move.y;
  }
  if (travel > 100000.0) {
    return;
  }
  motion_state motion;
  motion.kx = 1.0;
  motion.ky = 1.0;
  position_output out;
  gcode_walk_state walk;
  gcode_walk_through(out, program, walk, motion);
  const whole_steps end = nearest_steps(x, y, 1.0, 1.0);
  FUZZ_CHECK(out.x == end.x && out.y == end.y, "the walk does not end on the program's end");
  FUZZ_CHECK(tracked_whole_steps(motion) == end, "the walk's position differs from its pulses");
}

void check_program(const gcode_program& program) {
  const gcode_summary& s = program.summary;
  FUZZ_CHECK(s.straight + s.arcs > 0, "a program without moves was accepted");
  std::int64_t straight = 0;
  std::int64_t arcs = 0;
  std::int64_t dwells = 0;
  std::int64_t stops = 0;
  std::int32_t line = 1;
  double x = 0.0;
  double y = 0.0;
  for (const gcode_move& move : program.moves) {
    FUZZ_CHECK(move.line >= line && move.line <= s.lines, "a move from a line not read");
    line = move.line;
    FUZZ_CHECK(std::fabs(move.x) <= max_gcode_mm && std::fabs(move.y) <= max_gcode_mm,
               "an end point beyond the bound");
    if (move.kind == gcode_move_kind::dwell) {
      ++dwells;
      FUZZ_CHECK(move.dwell_seconds >= 0.0 && move.dwell_seconds <= max_gcode_dwell_seconds,
                 "a dwell beyond its bound");
      FUZZ_CHECK(move.x == x && move.y == y, "a dwell moved the tool");
    } else if (!moves_the_tool(move.kind)) {
      ++stops;
      FUZZ_CHECK(move.x == x && move.y == y, "a program stop moved the tool");
    } else if (is_arc(move.kind)) {
      ++arcs;
      const double r0 = std::hypot(x - move.centre_x, y - move.centre_y);
      const double r1 = std::hypot(move.x - move.centre_x, move.y - move.centre_y);
      FUZZ_CHECK(r0 > 0.0, "an arc of radius 0");
      FUZZ_CHECK(std::fabs(r1 - r0) <= arc_end_tolerance_mm + 1e-9 * r0 + 1e-6,
                 "an arc's end off its circle");
    } else {
      ++straight;
    }
    x = move.x;
    y = move.y;
  }
  FUZZ_CHECK(straight == s.straight && arcs == s.arcs && dwells == s.dwells &&
                 stops == s.stops + s.optional_stops,
             "the summary does not count the moves");
  check_walk(program);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  require_throwing_end_run();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const gcode_reading whole = read_gcode_text(text, "fuzz.nc");

  const std::size_t cut = size > 0 ? data[0] % (size + 1) : 0;
  gcode_reader reader("fuzz.nc");
  reader.feed(text.substr(0, cut));
  reader.feed(text.substr(cut));
  const gcode_reading pieces = reader.finish();
  FUZZ_CHECK(whole.error == pieces.error, "a cut between pieces changed the message");
  FUZZ_CHECK(same_moves(whole.program, pieces.program), "a cut between pieces changed the moves");

  if (whole.error.empty()) {
    check_program(whole.program);
  } else {
    check_error(whole.error);
    FUZZ_CHECK(whole.program.moves.empty(), "a refused program kept moves");
  }
  return 0;
}
