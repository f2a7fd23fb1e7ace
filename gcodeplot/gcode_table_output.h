// The board output as gcodeplot's walk uses it on the table: every call
// goes to the board unchanged, and the walk's place is followed pulse by
// pulse, so that the operator's stop (stop_request.h) ends the walk between
// two iterations of the spread, never within a pulse.
//
// This is where a run's timing and its record of the place reached hook
// into the walk: iteration_begins comes before each iteration of a
// segment's spread, pulse_begins and pulse_ends around each pulse's two
// writes, segment_place before each segment, may_go_on before each move and
// after each wait in place.
//
// The place is kept in the run's mapped slots (pulse_slots.h) as it
// changes: a pulse is marked under way before its rising edge and made
// right after that write, where the step is taken.
//
// A planned run (timing set) is paced by its plan instead of the delay:
// each iteration waits on the monotonic clock for its due time, dwells and
// settles wait their seconds from the time reached, and after a program
// stop the schedule starts again from the moment the operator goes on.
// The operator's stop during a planned walk is a feed hold: the tool brakes
// to rest along its path within the limits (plan_timing.h), and the walk
// ends at the first iteration past where it stands. A planned walk taken up
// again starts from rest where the tool stands (resume_pending).
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "gcode_program.h"
#include "plan_timing.h"
#include "port_wiring.h"
#include "pulse_schedule.h"
#include "pulse_slots.h"
#include "run_output.h"
#include "stop_request.h"
#include "system_wait.h"
#include "walk_point.h"

template <walk_output Inner>
struct gcode_table_output {
  static constexpr bool on_the_table = Inner::on_the_table;

  Inner& inner;
  pulse_slots* slots = nullptr;   // none: the place is not kept
  slot_point place{};             // where the walk starts, then where it is
  plan_timing* timing = nullptr;  // a planned run's; none: paced by the delay
  bool after_stop = false;        // the move under way is a program stop
  bool resume_pending = false;    // a planned walk taken up again, not yet under way

  void bit_out(stepper_port::line line, int level) {
    inner.bit_out(line, level);
    if (slots != nullptr && level == 1 &&
        (line == stepper_port::X_STEP || line == stepper_port::Y_STEP)) {
      if (line == stepper_port::X_STEP) {
        place.at.within.x_made = true;
      } else {
        place.at.within = {place.at.within.iteration + 1, false};
      }
      slots->store(place);
    }
  }
  void segment_begins() { inner.segment_begins(); }
  void pace(double& pacing_total, std::int32_t delay_units) {
    if (timing == nullptr) {
      inner.pace(pacing_total, delay_units);
    }
  }
  // A wait in slices, so that a stop need not wait for a long dwell's end
  // (the walk makes the whole wait again on resuming).
  void dwell(double seconds) {
    constexpr double slice = 0.05;
    if (timing == nullptr) {
      for (double left = seconds; left > 0.0 && !stop_requested(); left -= slice) {
        inner.dwell(left < slice ? left : slice);
      }
      return;
    }
    const std::int64_t end_ns = wait_in_place(*timing, seconds);
    constexpr auto slice_ns = static_cast<std::int64_t>(slice * 1e9);
    while (!stop_requested() && monotonic_now_ns() < end_ns) {
      wait_until_ns(std::min(end_ns, monotonic_now_ns() + slice_ns));
    }
    iteration_made(*timing, timing->plan_s, monotonic_now_ns());
  }

  // The place moves on to the iteration, unless it stands there already (a
  // resumed segment whose iteration's X pulse is made). A stop ends a run
  // paced by the delay at once; a planned run holds: it slows to rest along
  // its path first.
  bool iteration_begins(std::int64_t iteration, std::int64_t iterations) {
    if (place.at.within.iteration != iteration) {
      place.at.within = {iteration, false};
    }
    if (timing == nullptr) {
      return !stop_requested();
    }
    if (resume_pending) {
      resume_pending = false;
      begin_resume(*timing, iteration, iterations, monotonic_now_ns());
    }
    if (stop_requested() && !holding(*timing)) {
      begin_hold(*timing, iteration, iterations);
    }
    if (!within_detour(*timing, iteration, iterations)) {
      return false;
    }
    const double due_s = iteration_due_s(*timing, iteration, iterations);
    wait_until_ns(due_ns(timing->schedule, due_s));
    iteration_made(*timing, due_s, monotonic_now_ns());
    return true;
  }
  void pulse_begins(stepper_port::line /*step*/) {
    if (slots != nullptr) {
      slots->pulse_begins();
    }
  }
  void pulse_ends(stepper_port::line /*step*/) {}
  void segment_place(std::size_t move, std::int64_t chord, std::int64_t chords) {
    if (place.at.move != move || place.at.chord != chord - 1) {
      place.at = {move, chord - 1, {}};
    }
    if (timing != nullptr) {
      segment_placed(*timing, move, chord, chords);
    }
  }
  void move_begins(const gcode_move& move) {
    after_stop = move.kind == gcode_move_kind::stop || move.kind == gcode_move_kind::optional_stop;
  }
  bool may_go_on() {
    if (timing != nullptr && after_stop) {
      reanchor(*timing, monotonic_now_ns());  // the pause took what the operator took
      after_stop = false;
    }
    if (timing != nullptr && timing->walked) {
      if (stop_requested() && !holding(*timing)) {
        begin_hold_after_move(*timing);  // the tool may be moving on into the next move
      }
      if (holding(*timing)) {
        return timing->detour_end_point.move > timing->move;  // still braking into the moves ahead
      }
    }
    return !stop_requested();
  }
};
