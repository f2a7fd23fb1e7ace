// The output of a run: where a run's library calls and waits go.
//
// The run sequence (run_plotter.h), the port's operations (stepper_port.h),
// the stepping rules and the figures' walks are templates over it, so each
// rule is written once and a run on the table pays no call through a
// pointer. Two outputs exist: the board (board/board_output.h), which makes
// every call and performs every wait, and the preview's
// (plotpreview/preview_run.h), which replays the calls and counts the
// waits. A test may bring its own.
#pragma once

#include <concepts>
#include <cstdint>
#include <type_traits>

#include "machine_config.h"
#include "port_wiring.h"

// What a walk and a stepping rule hand to the output. segment_begins()
// comes before each segment's direction writes: no output infers a segment
// from the order of the writes. on_the_table is true for a run on the
// table: the operator is asked to confirm, the clock is stamped, the walk
// prints its progress and closing lines and the pacing total is printed; a
// preview's road leaves out exactly these (run_plotter.h).
template <typename Output>
concept walk_output = requires(Output& out, stepper_port::line line, int level,
                               double& pacing_total, std::int32_t delay_units, double seconds) {
  typename std::bool_constant<Output::on_the_table>;
  out.bit_out(line, level);
  out.segment_begins();
  out.pace(pacing_total, delay_units);  // the wait after a pulse, folded into the total
  out.dwell(seconds);                   // a pause the figure asks for, in seconds
};

// Everything a run needs: the library's other calls, the walk's bounds,
// and the end of a run at a segment the engine cannot step, which must not
// return.
template <typename Output>
concept run_output = walk_output<Output> &&
                     requires(Output& out, float revision, int number, const machine_config& config) {
                       out.declare_revision(revision);
                       out.error_handling(number, number);
                       out.configure_port(number, number, number);
                       out.walk_begins(config);  // right before the walk
                       out.walk_ends();          // right after it, before the closing line
                       out.stop_overlong_segment();
                     };

// Optional: the pulses of one step line, each followed by its wait, taken
// in one call. The stepping rules hand over a segment along one axis this
// way when the output has it.
template <typename Output>
concept takes_pulse_trains =
    walk_output<Output> && requires(Output& out, stepper_port::line step, std::int64_t count,
                                    double& pacing_total, std::int32_t delay_units) {
      out.pulse_train(step, count, pacing_total, delay_units);
    };

// Optional: follows exact stepping's spread iteration by iteration, and
// each pulse, as a run that keeps time to a plan or keeps its place for a
// resumption does. iteration_begins(i, n) comes before iteration i (from 0)
// of a segment's n and may end the segment there by returning false (a
// stop); pulse_begins and pulse_ends come right before and after a
// pulse's two writes, before its wait.
template <typename Output>
concept follows_iterations =
    walk_output<Output> &&
    requires(Output& out, std::int64_t iteration, std::int64_t iterations, stepper_port::line step) {
      { out.iteration_begins(iteration, iterations) } -> std::same_as<bool>;
      out.pulse_begins(step);
      out.pulse_ends(step);
    };

// Optional: learns each move of a figure that has kinds of moves (a G-code
// program's rapid moves, say) before the move's segments.
template <typename Output, typename Move>
concept learns_moves = walk_output<Output> && requires(Output& out, const Move& move) {
  out.move_begins(move);
};
