// The life of a run, one sequence for every figure and every output:
// drivers on, calibration read, the figure's dialogue, confirmation,
// set-up, the walk between the start and stop stamps, drivers off, pacing
// total. A figure may power the drivers up itself (powers_up_itself), take
// the calibration once it is read (reads_the_calibration) and print totals
// of its own in place of the pacing total (prints_its_own_totals), each an
// optional concept of figure.h; the spiral and the dragon do none of them.
//
// A plotter runs it on the board (board/plotter_main.h); the preview runs
// the same sequence through its own output, and its road differs only
// where the output says it is not on the table (Output::on_the_table):
// no confirmation is asked, no clock is stamped, the walk prints no
// progress or closing lines and no pacing total is printed. Its waits are
// counted, not performed, by the output itself.
#pragma once

#include <cstdint>

#include "figure.h"
#include "machine_config.h"
#include "motion_state.h"
#include "pacing_delay.h"
#include "run_clock.h"
#include "run_exit.h"
#include "run_output.h"
#include "stepper_port.h"

// Asks "Start milling or plotting (Y/n return)? "; true when the answer
// word begins with an upper-case Y.
bool confirm_start();

// What a completed run leaves: the calibration it used and the final
// motion state.
struct run_result {
  machine_config config;
  motion_state motion;
};

// One run of the figure through the output. Early ends (a refused file,
// answer or confirmation) end the process with end_run.
template <figure Figure, run_output Output>
  requires walks_through<Figure, Output>
run_result run_plotter(Output& out, typename Figure::path& path, figure_arguments arguments) {
  Figure::prepare(path, arguments);
  stepper_port::port_open(out);
  if constexpr (powers_up_itself<Figure, Output>) {
    Figure::power_up(out, path);
  } else {
    stepper_port::port_power_up(out);
  }

  const loaded_machine_config loaded = load_machine_config();
  if constexpr (reads_the_calibration<Figure>) {
    Figure::calibration_read(path, loaded.config);  // e.g. a plan in the calibration's steps
  }

  const std::int32_t delay = Figure::dialogue(path);
  echo_machine_config(loaded.config);

  if constexpr (Output::on_the_table) {
    if (!confirm_start()) {
      end_run("\n\nProgram terminated.\n\n");
    }
  }

  motion_state motion = motion_setup(loaded.config, delay);  // pacing total 0.0
  Figure::setup(path, motion);

  run_clock clock;
  if constexpr (Output::on_the_table) {
    clock_start(clock);
  }
  out.walk_begins(loaded.config);
  Figure::walk(out, path, motion);
  out.walk_ends();
  if constexpr (Output::on_the_table) {
    Figure::closing(path, motion);
    clock_stop(clock);
  }

  stepper_port::port_power_down(out);
  if constexpr (Output::on_the_table) {
    if constexpr (prints_its_own_totals<Figure>) {
      Figure::print_totals(path, motion);  // a figure that has totals of its own
    } else {
      print_pacing_total(motion.pacing_total);
    }
  }
  close_machine_config(loaded.file);
  return {loaded.config, motion};
}
