// Stopping a G-code run and taking it up again: the checks of a
// resumption before the port is touched, the walk's place at a recorded
// point, a start from a line, the record kept while the run walks and
// written at its stop.
#pragma once

#include <cstdint>
#include <string>

#include "gcode_path.h"
#include "motion_state.h"
#include "table_settings.h"
#include "walk_point.h"

// The walk's state at a point of the program, and where the tool stands
// there, for this calibration (steps per millimetre kx, ky). valid is false
// for a point the program does not have.
// share_of_move: how far along its move the point lies, from 0 to 1 (chord
// k of K from 1, at iteration i of its segment's n, is ((k - 1) + i / n) / K
// along, as a planned walk times it).
struct walk_place {
  bool valid = false;
  gcode_walk_state walk;
  whole_steps tool;
  double share_of_move = 0.0;
};
walk_place place_at(const gcode_program& program, double kx, double ky, const walk_point& at);

// --from-line N: the moves before line N dropped (their state, units,
// modes, G92, is in the moves' coordinates already), and one rapid move
// from the origin to where line N starts in their place. Empty, or why it
// cannot.
std::string start_from_line(gcode_program& program, std::int32_t line);

// --resume: reads the record, the program it names, the calibration and
// the settings in force, and ends with a message and exit status 1 when
// any differs from the record's, or the record is not one; the point the
// walk goes on from comes from the record, or from its slots when the run
// was killed. Nothing is written to the port before.
void prepare_resumption(gcode_path& path, const table_settings& in_force);

// The dialogue of a resumption: where it goes on, in place of the delay
// prompt (the record's delay is used).
void print_resumption(const gcode_path& path);

// A fresh run's start from a line, in its summary.
void print_from_line(const gcode_path& path);

// Why the run may not keep its record at record_path: a file is there that
// the record, its slots (RECORD.pulse) or the record's new text
// (RECORD.new) would replace, and it is not one of them: the program, a
// folder, a device, a file of the operator's. Empty when each is absent or
// the run's own. A resumption's record has been read as one already.
std::string record_place_problem(const std::string& record_path, bool record_read);

// Before the walk on the table: the record written, running, with the
// point the walk starts from, and the slots opened beside it.
void keep_run_record(gcode_path& path);

// The walk ended at the operator's stop: the record written with the point
// reached, where it stopped and the command that goes on printed, and the
// run ended with gcode_interrupted_status. The port is left as it is.
[[noreturn]] void end_at_stop(gcode_path& path, const motion_state& motion);

// The run is complete: its record and slots are removed.
void drop_run_record(gcode_path& path);
