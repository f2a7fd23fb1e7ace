// The speed plan over a whole program: each move's trapezoid, with corners
// taken as fast as the junction deviation allows and no move slower than
// its neighbours force it to be.
//
// Moves are added one at a time, as a walk meets them; each is reduced at
// once to its planned_move record (its caps, and the corner speed with the
// move before it), so only the previous move's end tangent outlives the
// call. Finishing runs two passes over all the moves. The backward pass,
// from the end at rest, lowers each entry to what the move can still shed
// before its exit; the forward pass, from the start at rest, lowers each
// exit to what the move can gain from its entry. After both, every corner
// runs at the greatest speed that both sides can reach and the corner
// allows, which is the fastest plan under these limits: a move's time only
// falls as its entry and exit speeds rise, and each is as high as it can be.
#pragma once

#include <span>
#include <string>

#include "plan_records.h"

// What is wrong with the limits, naming the setting; empty when nothing.
std::string motion_limits_fault(const motion_limits& limits);

struct plan_draft {
  motion_limits limits;
  motion_plan plan;           // until finished: each move's caps, corner limit and wait
  plan_direction last_end;    // the end tangent of the last move that went anywhere
  double last_cap_mm_s = 0.0; // and its speed cap; 0 before the first, which starts at rest
};

// A draft for these limits; throws std::invalid_argument with
// motion_limits_fault's message when they are bad.
plan_draft start_plan(const motion_limits& limits);

// Adds the next move. A move of length 0 goes nowhere and takes no time:
// it only marks a point, a place to stand when it asks for rest, and the
// corner around it is the one between its neighbours. Throws std::invalid_argument, naming the move's line,
// for a move that cannot be planned (a negative or unknown length, a speed
// of 0, a tangent that is not a unit vector).
void add_move(plan_draft& draft, const plan_request& move);

// The finished plan: the run starts and ends at rest.
motion_plan finish_plan(plan_draft&& draft);

// The forward pass's step for one move: it enters at `entry`, leaves no
// faster than its exit bound (exit_mm_s) nor than it can gain, and cruises
// no faster than its cap (cruise_mm_s) nor than where its ramps meet.
void enter_at(planned_move& move, double entry);

// All of the above for moves held together.
motion_plan plan_motion(std::span<const plan_request> moves, const motion_limits& limits);
