// Feed hold and resume over a finished plan.
#include "feed_hold.h"

#include <algorithm>
#include <cmath>

#include "motion_planner.h"
#include "move_timing.h"

namespace {

// A piece that brakes from entry over its whole length (or to rest).
planned_move braking_piece(const planned_move& move, double length, double entry, double start_s) {
  const double a = move.acceleration_mm_s2;
  const double stopping = entry * entry / (2.0 * a);
  planned_move piece = move;
  piece.start_s = start_s;
  piece.entry_mm_s = entry;
  piece.cruise_mm_s = entry;
  if (stopping <= length) {
    piece.length_mm = stopping;
    piece.exit_mm_s = 0.0;
  } else {
    piece.length_mm = length;
    piece.exit_mm_s = std::sqrt(entry * entry - 2.0 * a * length);
  }
  return piece;
}

}  // namespace

plan_detour hold_from(const motion_plan& plan, std::size_t move, double offset_mm) {
  plan_detour hold;
  hold.first_move = move;
  hold.first_offset_mm = offset_mm;
  const planned_move& first = plan.moves[move];
  double speed = speed_at(first, offset_mm);
  double now = first.start_s + time_at(first, offset_mm);
  double offset = offset_mm;
  for (std::size_t k = move; k < plan.moves.size(); ++k) {
    const planned_move& planned = plan.moves[k];
    const double available = std::max(0.0, planned.length_mm - offset);
    hold.pieces.push_back(braking_piece(planned, available, speed, now));
    planned_move& piece = hold.pieces.back();
    // Never faster than the plan, which stands where the table must: a hair
    // above the plan's exit is rounding.
    piece.exit_mm_s = std::min(piece.exit_mm_s, planned.exit_mm_s);
    now += move_duration(piece);
    speed = piece.exit_mm_s;
    offset = 0.0;
    if (speed == 0.0) {
      break;
    }
  }
  return hold;
}

plan_detour resume_from(const motion_plan& plan, std::size_t move, double offset_mm, double at_s) {
  plan_detour resume;
  resume.first_move = move;
  resume.first_offset_mm = offset_mm;
  double entry = 0.0;
  double now = at_s;
  double offset = offset_mm;
  for (std::size_t k = move; k < plan.moves.size(); ++k) {
    const planned_move& planned = plan.moves[k];
    if (k != move && entry >= planned.entry_mm_s) {
      break;  // back on the plan
    }
    // The plan's exit and cruise bound the piece as its caps bound the plan.
    planned_move piece = planned;
    piece.length_mm = std::max(0.0, planned.length_mm - offset);
    piece.start_s = now;
    enter_at(piece, entry);
    resume.pieces.push_back(piece);
    now += move_duration(piece);
    entry = piece.exit_mm_s;
    offset = 0.0;
  }
  return resume;
}

path_point detour_end(const plan_detour& detour) {
  const std::size_t last = detour.pieces.size() - 1;
  const double offset = last == 0 ? detour.first_offset_mm : 0.0;
  return {detour.first_move + last, offset + detour.pieces.back().length_mm};
}

double detour_end_s(const plan_detour& detour) {
  const planned_move& last = detour.pieces.back();
  return last.start_s + move_duration(last);
}

double rejoin_shift_s(const motion_plan& plan, const plan_detour& resume) {
  // Measured at the end of the last move replaced, so that a wait after it
  // is kept.
  const planned_move& replaced = plan.moves[resume.first_move + resume.pieces.size() - 1];
  return detour_end_s(resume) - (replaced.start_s + move_duration(replaced));
}

motion_plan rest_of_plan(const motion_plan& plan, std::size_t move, double offset_mm) {
  const planned_move& at = plan.moves[move];
  const double at_s = at.start_s + time_at(at, offset_mm);
  const plan_detour resume = resume_from(plan, move, offset_mm, at_s);
  const double shift_s = rejoin_shift_s(plan, resume);
  motion_plan rest;
  rest.moves_slowed_by_board = plan.moves_slowed_by_board;
  for (planned_move piece : resume.pieces) {
    piece.start_s -= at_s;
    rest.moves.push_back(piece);
  }
  for (std::size_t k = move + resume.pieces.size(); k < plan.moves.size(); ++k) {
    planned_move later = plan.moves[k];
    later.start_s += shift_s - at_s;
    rest.moves.push_back(later);
  }
  rest.duration_s = plan.duration_s + shift_s - at_s;
  return rest;
}
