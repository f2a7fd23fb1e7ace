// The plan written out for people: a table of its moves (CSV) and a
// picture of speed over time (SVG). Both only write to the stream given.
#pragma once

#include <ostream>

#include "plan_records.h"

// One row per move: its program line, length (mm), entry, cruise and exit
// speeds (mm/s), start and duration (s), under a header row.
void write_plan_csv(std::ostream& out, const motion_plan& plan);

// Speed over time, one polyline through every ramp's ends (speed is linear
// in time along a ramp, so the line is exact), with the axes labelled by
// the plan's duration and top speed.
void write_speed_svg(std::ostream& out, const motion_plan& plan);
