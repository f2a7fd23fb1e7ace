// A G-code program as a figure of the table: read and checked before the
// port is touched, then walked move by move with exact stepping.
//
// The steps of a run, in order:
//   gcode_prepare   the file read and every line checked (no board yet);
//   gcode_dialogue  the title, the program's summary, the delay prompt and
//                   its echo;
//   gcode_setup     every position the program reaches, in steps of the
//                   calibration, checked against the step range;
//   gcode_walk_through  the moves, with a progress line every
//                   gcode_progress_every moves;
//   gcode_closing   the moves made and where the tool stands.
#pragma once

#include <algorithm>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "arc_chords.h"
#include "exact_step.h"
#include "figure.h"
#include "gcode_program.h"
#include "gcode_resumption.h"
#include "machine_config.h"
#include "motion_state.h"
#include "plan_records.h"
#include "run_output.h"
#include "stepper_port.h"
#include "table_settings.h"
#include "tool_lift.h"

// The tool lift as a walk uses it: whether the table has one, and the
// waits after lowering and raising the tool, in seconds.
struct gcode_lift {
  bool fitted = false;
  double down_settle = 0.0;
  double up_settle = 0.0;
};

// Where the walk is, to the pulse: the move under way (or the next), the
// chords of it made (a straight move is one chord), how far the next
// chord's segment is made and the whole-step position it began at; and the
// end of the last move made in millimetres (where the next arc starts);
// the tool's whole steps are the motion state's. stopped: the walk ended
// at the operator's stop, before the program's end, at this place.
// Whether optional stops (M1) pause too, and whether the line of the
// answer before the walk has been read to its end (a pause waits for a
// line of its own). The lift, and whether the tool is down.
struct gcode_walk_state {
  std::size_t next = 0;
  std::int64_t chord = 0;
  segment_point within;
  whole_steps segment_start;
  bool stopped = false;
  double x_mm = 0.0;
  double y_mm = 0.0;
  bool optional_stops = false;
  bool answer_line_read = false;
  gcode_lift lift;
  bool tool_down = false;
};

// Whether the walk stands at the start of its move, with nothing of it made.
inline bool at_move_start(const gcode_walk_state& walk) {
  return walk.chord == 0 && walk.within == segment_point{};
}

struct gcode_path {
  std::string file_name;
  gcode_program program;
  byte_digest digest;  // of the file's bytes
  gcode_walk_state walk;
  std::int32_t delay = 0;
  bool optional_stops = false;  // --optional-stop
  table_settings settings;      // steptable.toml with the options laid over it
  // With both accelerations set, the plan that paces the run (made once
  // the calibration is read), and how long the walk took on the clock.
  std::optional<motion_plan> plan;
  double walk_seconds = 0.0;
  double planned_seconds = 0.0;  // the plan's duration of what the walk makes
  gcode_resumption resumption;
};

// The exit status of a run ended at a program stop by the end of input:
// a stop with the drivers on, neither a run made nor a refusal.
inline constexpr int gcode_stopped_status = 3;

// The exit status of a run ended by the operator's stop (an interrupt): the
// tool lifted, the drivers on, the resume record written.
inline constexpr int gcode_interrupted_status = 4;

inline constexpr std::size_t gcode_progress_every = 100;

// The first move that reaches beyond the step range with this calibration
// (steps per millimetre kx, ky), or none.
struct gcode_step_refusal {
  std::int32_t line = 0;  // 0: every move fits
  double steps = 0.0;     // the farthest position of that move, in steps
};
gcode_step_refusal check_gcode_steps(const gcode_program& program, double kx, double ky);

extern const char* const gcodeplot_usage_line;
extern const char* const gcodeplot_help_text;

// The command line, before the port is touched: [--optional-stop]
// [--record RECORD] [--from-line N] [table settings] FILE, or --resume
// [RECORD] [table settings] (prepare_resumption, gcode_resume.h), or
// --help; an option is one line here and one in
// the help text. From here on every early end has exit status 1. Bad
// usage: the option library's message and the usage line on standard
// error, and exit status 2. Then the table's settings (steptable.toml, the
// options over it): refused settings end the run with their message and
// exit status 1, before the port is touched.
void gcode_arguments(gcode_path& path, figure_arguments arguments);

// Reads the file. A file that cannot be read or a line refused: the
// message "FILE:LINE: ..." on standard error and exit status 1.
void gcode_prepare(gcode_path& path, const char* file_name);

// Once the calibration is read: the plan of a planned run. A calibration
// the run refuses is left to the set-up's message; a program the planner
// refuses ends the run.
void gcode_calibration_read(gcode_path& path, const machine_config& config);

// The summary, then the delay prompt and its echo; a planned run asks no
// delay (0) and gives the plan's duration instead.
std::int32_t gcode_dialogue(gcode_path& path);

// The step-range check, then the walk from the first move. A move beyond
// the range ends the run with a message naming its line.
void gcode_setup(gcode_path& path, const motion_state& motion);

// "move %8d  line %8d  x: %10.3f mm  y: %10.3f mm\n" before the move,
// shown at once.
void print_gcode_progress(std::size_t index, const gcode_move& move, const motion_state& motion);

void gcode_closing(const gcode_path& path, const motion_state& motion);

// After the drivers are off: the pacing total, or for a planned run the
// planned and the actual duration of the walk.
void print_gcode_totals(const gcode_path& path, const motion_state& motion);

// A program stop on the table: the prompt, then a line from standard input.
// The end of input ends the run there, drivers on, with
// gcode_stopped_status.
void wait_at_gcode_stop(gcode_walk_state& walk, const gcode_move& move, const motion_state& motion);

// Lowers or raises the tool when it is not already where it must be, and
// waits for it to settle before anything moves. Nothing on a table
// without a lift.
template <walk_output Output>
void set_tool(Output& out, gcode_walk_state& walk, bool down) {
  if (!walk.lift.fitted || walk.tool_down == down) {
    return;
  }
  stepper_port::set_line(out, stepper_port::TOOL_DOWN, down ? 1 : 0);
  walk.tool_down = down;
  out.dwell(down ? walk.lift.down_settle : walk.lift.up_settle);
}

// Optional: an output that may end the walk between moves (a stop that
// came during a dwell or a program stop), asked before each move and
// after each wait in place.
template <typename Output>
concept stops_between_moves = walk_output<Output> && requires(Output& out) {
  { out.may_go_on() } -> std::same_as<bool>;
};

// Optional: an output that learns where each segment lies in the program:
// the move's index, and the chord (from 1) of the chords it is cut into.
template <typename Output>
concept learns_segments = walk_output<Output> &&
                          requires(Output& out, std::size_t move, std::int64_t chord) {
                            out.segment_place(move, chord, chord);
                          };

namespace gcode_walk_detail {

// One chord of the move under way, from the walk's place in it; false
// when the output ended it before its end.
template <walk_output Output>
bool step_chord(Output& out, gcode_walk_state& walk, motion_state& motion, whole_steps target,
                std::int64_t chords) {
  if constexpr (learns_segments<Output>) {
    out.segment_place(walk.next, walk.chord + 1, chords);
  }
  const whole_steps start =
      walk.within == segment_point{} ? tracked_whole_steps(motion) : walk.segment_start;
  const segment_point reached = step_exact_segment(out, motion, start, target, walk.within);
  const std::int64_t dx = target.x - start.x;
  const std::int64_t dy = target.y - start.y;
  const std::int64_t n = std::max(dx < 0 ? -dx : dx, dy < 0 ? -dy : dy);
  if (reached.iteration < n) {
    walk.within = reached;
    walk.segment_start = start;
    return false;
  }
  walk.within = {};
  ++walk.chord;
  return true;
}

template <walk_output Output>
bool may_go_on(Output& out) {
  if constexpr (stops_between_moves<Output>) {
    return out.may_go_on();
  } else {
    return true;
  }
}

}  // namespace gcode_walk_detail

// The walk: every move in order from the walk's place, a progress line
// before every gcode_progress_every-th (the first before any) when the
// output is on the table, and a wait at each program stop on the table.
// An output that learns_moves learns each move, its kind (rapid or not)
// included, before its segments. With a lift, the tool goes down right
// before a drawn move, once the travel before it has brought it there, and
// up before travel, before a program stop and at the end. An output may
// end the walk within a segment or between moves: the walk then keeps its
// place, with stopped set, and the tool as it was.
template <walk_output Output>
void gcode_walk_through(Output& out, const gcode_program& program, gcode_walk_state& walk,
                        motion_state& motion) {
  using namespace gcode_walk_detail;
  const double shortest = shortest_chord_mm(motion.kx, motion.ky);
  walk.stopped = false;
  while (walk.next < program.moves.size()) {
    const gcode_move& move = program.moves[walk.next];
    const bool fresh = at_move_start(walk);
    if (fresh && !may_go_on(out)) {
      walk.stopped = true;
      return;
    }
    if constexpr (Output::on_the_table) {
      if (fresh && walk.next % gcode_progress_every == 0) {
        print_gcode_progress(walk.next, move, motion);
      }
    }
    set_tool(out, walk, tool_down_for(move, walk.tool_down));
    if constexpr (learns_moves<Output, gcode_move>) {
      out.move_begins(move);  // e.g. a picture that draws rapid moves apart
    }
    if (move.kind == gcode_move_kind::dwell) {
      out.dwell(move.dwell_seconds);
    } else if (move.kind == gcode_move_kind::stop || move.kind == gcode_move_kind::optional_stop) {
      if constexpr (Output::on_the_table) {  // a preview only counts them
        if (move.kind == gcode_move_kind::stop || walk.optional_stops) {
          wait_at_gcode_stop(walk, move, motion);
        }
      }
    } else if (is_arc(move.kind)) {
      const arc_geometry arc = arc_of(walk.x_mm, walk.y_mm, move);
      const std::int64_t chords = arc_chord_count(arc, arc_chord_tolerance_mm, shortest);
      while (walk.chord < chords) {
        const mm_point end = arc_chord_end(arc, walk.chord + 1, chords);
        if (!step_chord(out, walk, motion, nearest_steps(end.x, end.y, motion.kx, motion.ky),
                        chords)) {
          walk.stopped = true;
          return;
        }
      }
    } else if (walk.chord == 0 &&
               !step_chord(out, walk, motion,
                           nearest_steps(move.x, move.y, motion.kx, motion.ky), 1)) {
      walk.stopped = true;
      return;
    }
    if (!moves_the_tool(move.kind) && !may_go_on(out)) {
      walk.stopped = true;  // during the wait: the wait is made again on resuming
      return;
    }
    walk.x_mm = move.x;
    walk.y_mm = move.y;
    walk.chord = 0;
    ++walk.next;
  }
  set_tool(out, walk, false);
}
