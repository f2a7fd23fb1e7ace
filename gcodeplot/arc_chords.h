// Arcs as chords: the walk hands an arc to exact stepping as a chain of
// straight chords, cut from the calibration when the arc is drawn.
//
// An arc turns about its centre from the angle of its start to the angle
// of its end: anticlockwise (G3) by more than 0 and at most a full turn,
// clockwise (G2) likewise; an end on the start is a full turn. Where the
// end's radius differs a little from the start's (within the reader's
// tolerance), the radius changes evenly along the arc, so the last chord
// ends on the end point exactly.
//
// The chords are as many as keep each within arc_chord_tolerance_mm of the
// arc, but never so many that a chord is shorter than one step of the
// coarser axis: a chord of less than a step would draw nothing of the arc.
#pragma once

#include <cstdint>

#include "gcode_program.h"

// Farthest a chord may pass from its arc, in millimetres.
inline constexpr double arc_chord_tolerance_mm = 0.01;

struct arc_geometry {
  double centre_x = 0.0;  // mm
  double centre_y = 0.0;
  double start_radius = 0.0;
  double end_radius = 0.0;
  double start_angle = 0.0;  // rad
  double sweep = 0.0;        // rad, > 0 anticlockwise, < 0 clockwise, |sweep| <= 2 pi
  double end_x = 0.0;        // mm
  double end_y = 0.0;
};

struct mm_point {
  double x = 0.0;
  double y = 0.0;
};

// The arc of an arc move that starts at (start_x, start_y).
arc_geometry arc_of(double start_x, double start_y, const gcode_move& move);

// How many chords the arc is drawn with: at least 1.
std::int64_t arc_chord_count(const arc_geometry& arc, double tolerance_mm, double shortest_mm);

// The end of chord k of n (1 <= k <= n); chord n ends on the arc's end.
mm_point arc_chord_end(const arc_geometry& arc, std::int64_t k, std::int64_t n);

// One step of the coarser axis, in millimetres: the shortest chord. An
// axis of 0 steps per millimetre does not count; with both, no chord is
// short enough to cut.
double shortest_chord_mm(double kx, double ky);

// A box that holds every point of the arc's chords.
struct mm_box {
  double min_x, min_y, max_x, max_y;
};
mm_box arc_box(const arc_geometry& arc);
