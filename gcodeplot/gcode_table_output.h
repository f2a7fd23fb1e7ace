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
#pragma once

#include <cstddef>
#include <cstdint>

#include "port_wiring.h"
#include "run_output.h"
#include "stop_request.h"

template <walk_output Inner>
struct gcode_table_output {
  static constexpr bool on_the_table = Inner::on_the_table;

  Inner& inner;

  void bit_out(stepper_port::line line, int level) { inner.bit_out(line, level); }
  void segment_begins() { inner.segment_begins(); }
  void pace(double& pacing_total, std::int32_t delay_units) {
    inner.pace(pacing_total, delay_units);
  }
  void dwell(double seconds) { inner.dwell(seconds); }

  bool iteration_begins(std::int64_t /*iteration*/, std::int64_t /*iterations*/) {
    return !stop_requested();
  }
  void pulse_begins(stepper_port::line /*step*/) {}
  void pulse_ends(stepper_port::line /*step*/) {}
  void segment_place(std::size_t /*move*/, std::int64_t /*chord*/, std::int64_t /*chords*/) {}
  bool may_go_on() { return !stop_requested(); }
};
