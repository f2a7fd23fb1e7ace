// What a G-code run knows of stopping and going on: where its resume record
// lies, whether this run takes up a stopped one (and from which point), the
// line it starts from, and the mapped slots that keep its place.
#pragma once

#include <cstdint>
#include <string>

#include "exact_step.h"
#include "pulse_slots.h"
#include "resume_record.h"
#include "walk_point.h"

struct gcode_resumption {
  std::string record_path = default_resume_record;  // --record, or --resume's
  bool resuming = false;                            // --resume
  resume_record record;                             // resuming: as read; else as this run writes it
  walk_point from;                                  // where the walk starts
  whole_steps tool;                                 // where the tool stands there, in steps
  double share_of_move = 0.0;                       // how far along its move `from` lies, 0 to 1
  bool step_may_repeat = false;                     // a kill fell within the pulse at `from`
  std::int32_t from_line = 0;                       // --from-line; 0: none
  pulse_slots slots;
  bool record_written = false;  // this run keeps a record
};
