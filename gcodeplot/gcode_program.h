// A G-code program as the table draws it: a flat list of moves, each a
// record of 48 bytes, and a summary of what the reader met.
//
// Coordinates are millimetres on the table, measured from where the tool
// stood when the run began (the table has no homing, so that point is the
// program's origin). Inches, incremental distances and G92 offsets are
// already resolved: a move holds its end point, and it starts where the
// move before it ended (the first at the origin).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>

enum class gcode_move_kind : std::uint8_t {
  line,     // G1
  rapid,    // G0: travel, with the tool up on a table with a lift
  arc_cw,   // G2, about the centre
  arc_ccw,  // G3
  dwell,    // G4: no motion; the tool waits dwell_seconds
  stop,     // M0: no motion; the run pauses until the operator goes on
  optional_stop,  // M1: as M0 where optional stops are on, else nothing
};

// How a move's feed was given: not at all (the table's feed setting), in
// mm/min (G94, inches already turned to millimetres), or as moves per
// minute (G93, inverse time: the move takes 1/F minutes).
enum class gcode_feed_mode : std::uint8_t { none, per_minute, inverse_time };

struct gcode_move {
  double x = 0.0;         // end point, mm
  double y = 0.0;
  union {                 // a move is an arc or a dwell, never both
    double centre_x = 0.0;  // arcs: the centre, mm
    double dwell_seconds;   // dwells
  };
  double centre_y = 0.0;
  double feed = 0.0;      // F in force for the move, as feed_mode says; unused for G0
  std::int32_t line = 0;  // the program line it comes from, from 1
  gcode_move_kind kind = gcode_move_kind::line;
  gcode_feed_mode feed_mode = gcode_feed_mode::none;
  // Which of the program's ways of lowering the tool had it down for this
  // move (lift_signal bits, tool_lift.h), and whether the tool draws it
  // by the rule the program is read by.
  std::uint8_t down_by = 0;
  bool draws = false;
};

// The figure the memory use of a program is stated in.
inline constexpr std::size_t gcode_move_bytes = 48;
static_assert(sizeof(gcode_move) == gcode_move_bytes);
static_assert(std::is_trivially_copyable_v<gcode_move>);  // moved by realloc

inline bool is_arc(gcode_move_kind kind) {
  return kind == gcode_move_kind::arc_cw || kind == gcode_move_kind::arc_ccw;
}

// A move that takes the tool somewhere (a straight move or an arc), not a
// wait in place.
inline bool moves_the_tool(gcode_move_kind kind) {
  return kind == gcode_move_kind::line || kind == gcode_move_kind::rapid || is_arc(kind);
}

// The words that mean nothing on this table, in the order the summary
// lists them.
// On a table with a tool lift, the words of the lift rule the program is
// read by mean the lift instead (tool_lift.h).
enum class ignored_word { Z, F, S, T, H, K, M3, M4, M5, M6, M7, M8, M9, M300, count };

inline constexpr const char* ignored_word_names[static_cast<int>(ignored_word::count)] = {
    "Z", "F", "S", "T", "H", "K", "M3", "M4", "M5", "M6", "M7", "M8", "M9", "M300"};

// How a program says where its tool is down, in the order of precedence:
// a program whose Z goes both above 0 and to 0 or below is read by Z;
// else one with M300 by M300; else one with M3 or M4 by the spindle; else
// by its moves alone. In every rule a rapid move (G0) travels up.
enum class lift_rule : std::uint8_t {
  z,        // Z above 0 up, at or below 0 down (CAM tools, SVG converters)
  m300,     // M300 S30 down, M300 S50 up (a pen-plotter extension of Inkscape)
  spindle,  // M3 or M4 with S not 0 down; M5 or S0 up (laser and servo senders)
  moves,    // G0 travels, G1 G2 G3 draw
};

struct gcode_summary {
  std::int32_t lines = 0;          // lines read, up to the end code if any
  std::int64_t straight = 0;       // G0 and G1 moves
  std::int64_t rapid = 0;          // of which G0
  std::int64_t arcs = 0;           // G2 and G3, full circles included
  std::int64_t dwells = 0;
  double dwell_seconds = 0.0;
  std::int64_t state_codes = 0;    // G17 G20 G21 G40 G43 G49 G53 G54 G61 G64 G80 G90 G91 G91.1 G94
  std::int64_t returns = 0;        // G28 and G30
  std::int64_t stops = 0;          // M0
  std::int64_t optional_stops = 0; // M1
  std::int64_t ignored[static_cast<int>(ignored_word::count)] = {};
  std::string program_number;      // "O1001" when the program starts with one
  bool ended_by_code = false;      // M2 or M30 met; later lines not read
  double longest_dwell = 0.0;      // seconds
  std::int32_t longest_dwell_line = 0;
  bool z_above = false;            // a Z above 0 met
  bool z_at_or_below = false;      // a Z at or below 0 met
  lift_rule lift = lift_rule::moves;
};

// The moves of a program in one block of memory, grown with realloc: where
// the system can, a large block grows in place (Linux remaps its pages), so
// reading a program never holds two copies of its moves, and the pages
// beyond the last move are never touched. Throws std::bad_alloc when
// memory runs out.
class gcode_moves {
 public:
  gcode_moves() = default;
  gcode_moves(gcode_moves&& other) noexcept;
  gcode_moves& operator=(gcode_moves&& other) noexcept;
  gcode_moves(const gcode_moves&) = delete;
  gcode_moves& operator=(const gcode_moves&) = delete;
  ~gcode_moves();

  void push_back(const gcode_move& move);
  void shrink_to_fit();  // capacity down to the moves held

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  std::size_t capacity() const { return capacity_; }
  const gcode_move& operator[](std::size_t k) const { return data_[k]; }
  gcode_move& operator[](std::size_t k) { return data_[k]; }
  const gcode_move* data() const { return data_; }
  const gcode_move* begin() const { return data_; }
  const gcode_move* end() const { return data_ + size_; }

 private:
  void resize_block(std::size_t capacity);

  gcode_move* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

struct gcode_program {
  gcode_moves moves;
  gcode_summary summary;
};
