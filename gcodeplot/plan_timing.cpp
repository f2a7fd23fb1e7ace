// The planned walk's due times and the schedule's moves.
#include "plan_timing.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "move_timing.h"

plan_timing start_timing(const motion_plan& plan, std::int64_t now_ns) {
  plan_timing timing;
  timing.plan = &plan;
  timing.schedule.origin_ns = now_ns;
  return timing;
}

void segment_placed(plan_timing& timing, std::size_t move, std::int64_t chord,
                    std::int64_t chords) {
  const bool new_move = move != timing.move || chord == 1 || !timing.walked;
  timing.walked = true;
  timing.move = move;
  timing.chord = chord;
  timing.chords = chords;
  if (!new_move || move >= timing.plan->moves.size()) {
    return;
  }
  timing.profile = timing.plan->moves[move];
  if (timing.on_detour) {
    const plan_detour& detour = timing.detour;
    if (move < detour.first_move + detour.pieces.size() || timing.detour_ends_at_rest) {
      return;  // the detour's pieces keep the time, later than the plan's
    }
    // A resume has rejoined the plan: the time it took beyond the plan's
    // moves the schedule later, as any time the plan did not count.
    timing.on_detour = false;
  }
  const double behind_s = timing.plan_s - timing.profile.start_s;
  if (behind_s > 0.0) {
    timing.schedule.origin_ns += std::llround(behind_s * 1e9);
    timing.schedule.shifted_ns += std::llround(behind_s * 1e9);
  }
  timing.plan_s = timing.profile.start_s;
}

namespace {

// Where the tool is after `made` of n iterations of the segment, along its move.
double distance_after(const plan_timing& timing, std::int64_t made, std::int64_t iterations) {
  const double along = (static_cast<double>(timing.chord - 1) +
                        static_cast<double>(made) / static_cast<double>(iterations)) /
                       static_cast<double>(timing.chords);
  return along * timing.profile.length_mm;
}

// The detour's piece over the move under way, if the detour reaches it.
const planned_move* detour_piece(const plan_timing& timing) {
  const std::size_t first = timing.detour.first_move;
  if (timing.move < first || timing.move - first >= timing.detour.pieces.size()) {
    return nullptr;
  }
  return &timing.detour.pieces[timing.move - first];
}

}  // namespace

double iteration_distance_mm(const plan_timing& timing, std::int64_t iteration,
                             std::int64_t iterations) {
  return distance_after(timing, iteration + 1, iterations);
}

double iteration_due_s(const plan_timing& timing, std::int64_t iteration, std::int64_t iterations) {
  const double distance = iteration_distance_mm(timing, iteration, iterations);
  if (timing.on_detour) {
    if (const planned_move* piece = detour_piece(timing)) {
      const double from =
          timing.move == timing.detour.first_move ? timing.detour.first_offset_mm : 0.0;
      return piece->start_s + time_at(*piece, distance - from);
    }
  }
  return timing.profile.start_s + time_at(timing.profile, distance);
}

namespace {

void hold_from_point(plan_timing& timing, double reached_mm) {
  follow_detour(timing,
                hold_from(*timing.plan, timing.move, std::fmin(reached_mm, timing.profile.length_mm)),
                true);
}

}  // namespace

void follow_detour(plan_timing& timing, plan_detour detour, bool ends_at_rest) {
  timing.detour = std::move(detour);
  timing.detour_end_point = detour_end(timing.detour);
  timing.detour_ends_at_rest = ends_at_rest;
  timing.on_detour = true;
}

void begin_hold(plan_timing& timing, std::int64_t iteration, std::int64_t iterations) {
  hold_from_point(timing, distance_after(timing, iteration, iterations));
}

void begin_hold_after_move(plan_timing& timing) {
  hold_from_point(timing, timing.profile.length_mm);
}

void begin_resume(plan_timing& timing, std::int64_t iteration, std::int64_t iterations,
                  std::int64_t now_ns) {
  const double offset_mm = distance_after(timing, iteration, iterations);
  // Never before the plan's own time there: the moves after the resume's
  // pieces keep their planned start, or come later, never with a stand
  // between them.
  timing.plan_s =
      std::max(timing.plan_s, timing.profile.start_s + time_at(timing.profile, offset_mm));
  reanchor(timing, now_ns);
  follow_detour(timing, resume_from(*timing.plan, timing.move, offset_mm, timing.plan_s), false);
}

bool within_detour(const plan_timing& timing, std::int64_t iteration, std::int64_t iterations) {
  if (!holding(timing)) {
    return true;
  }
  // A hair beyond the end is the rounding of the distances, not a step past it.
  constexpr double rounding_mm = 1e-9;
  const path_point& end = timing.detour_end_point;
  return timing.move < end.move ||
         (timing.move == end.move &&
          iteration_distance_mm(timing, iteration, iterations) <= end.offset_mm + rounding_mm);
}

void iteration_made(plan_timing& timing, double due_s, std::int64_t made_ns) {
  const std::int64_t late_ns = made_ns - due_ns(timing.schedule, due_s);
  timing.last_late_ns = late_ns > 0 ? late_ns : 0;
  pulse_made(timing.schedule, due_s, made_ns);
  timing.plan_s = due_s;
}

std::int64_t wait_in_place(plan_timing& timing, double seconds) {
  timing.plan_s += seconds;
  return due_ns(timing.schedule, timing.plan_s);
}

void reanchor(plan_timing& timing, std::int64_t now_ns) {
  timing.schedule.origin_ns = now_ns - std::llround(timing.plan_s * 1e9);
}
