// The output of a run: where a run's library calls and waits go.
//
// The run sequence (run_plotter.h), the port's operations (stepper_port.h),
// the stepping rules and the figures' walks are templates over it, so the
// rule is written once and a run on the table pays no call through a
// pointer. Two outputs exist: the board (board/board_output.h), which makes
// every call and performs every wait, and the preview's
// (plotpreview/preview_run.h), which replays the calls and counts the
// waits. A test may bring its own.
//
// An output provides:
//
//   // The library's four calls, as the port's operations make them.
//   void declare_revision(float revision);
//   void error_handling(int reporting, int handling);
//   void configure_port(int board, int port, int direction);
//   void bit_out(stepper_port::line line, int level);
//
//   // Told by the run sequence right before the walk, with the calibration
//   // the run uses.
//   void walk_begins(const machine_config& config);
//   // Told right after the walk, before the closing line.
//   void walk_ends();
//
//   // Told by a stepping rule before each segment's direction writes:
//   // no output infers a segment from the order of the writes.
//   void segment_begins();
//
//   // The wait after a pulse, folded into the pacing total.
//   void pace(double& pacing_total, std::int32_t delay_units);
//   // A pause the figure asks for (a G-code dwell), in seconds.
//   void dwell(double seconds);
//
//   // Optional: count pulses of one step line, each followed by its wait,
//   // in one call; the engine hands over the pulses of a segment along one
//   // axis this way when the output has it.
//   void pulse_train(stepper_port::line step, std::int64_t count,
//                    double& pacing_total, std::int32_t delay_units);
//
//   // A segment the engine cannot step: the run ends there.
//   [[noreturn]] void stop_overlong_segment();
//
//   // True for a run on the table: the operator is asked to confirm, the
//   // clock is stamped, the walk prints its progress and closing lines and
//   // the pacing total is printed. A preview's road leaves out exactly
//   // these; see run_plotter.
//   static constexpr bool on_the_table;
#pragma once
