// The board output as gcodeplot's walk uses it on the table: every call
// and wait goes to the board unchanged, and the walk's place is followed
// pulse by pulse, so that the operator's stop (stop_request.h) ends the
// walk between two iterations of the spread, never within a pulse.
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
#pragma once

#include <cstddef>
#include <cstdint>

#include "port_wiring.h"
#include "pulse_slots.h"
#include "run_output.h"
#include "stop_request.h"
#include "walk_point.h"

template <walk_output Inner>
struct gcode_table_output {
  static constexpr bool on_the_table = Inner::on_the_table;

  Inner& inner;
  pulse_slots* slots = nullptr;  // none: the place is not kept
  slot_point place{};            // where the walk starts, then where it is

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
    inner.pace(pacing_total, delay_units);
  }
  // A wait in slices, so that a stop need not wait for a long dwell's end
  // (the walk makes the whole wait again on resuming).
  void dwell(double seconds) {
    constexpr double slice = 0.05;
    for (double left = seconds; left > 0.0 && !stop_requested(); left -= slice) {
      inner.dwell(left < slice ? left : slice);
    }
  }

  // The place moves on to the iteration, unless it stands there already (a
  // resumed segment whose iteration's X pulse is made).
  bool iteration_begins(std::int64_t iteration, std::int64_t /*iterations*/) {
    if (place.at.within.iteration != iteration) {
      place.at.within = {iteration, false};
    }
    return !stop_requested();
  }
  void pulse_begins(stepper_port::line /*step*/) {
    if (slots != nullptr) {
      slots->pulse_begins();
    }
  }
  void pulse_ends(stepper_port::line /*step*/) {}
  void segment_place(std::size_t move, std::int64_t chord, std::int64_t /*chords*/) {
    if (place.at.move != move || place.at.chord != chord - 1) {
      place.at = {move, chord - 1, {}};
    }
  }
  bool may_go_on() { return !stop_requested(); }
};
