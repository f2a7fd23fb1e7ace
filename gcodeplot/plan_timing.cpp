// The planned walk's due times and the schedule's moves.
#include "plan_timing.h"

#include <cmath>

#include "move_timing.h"

plan_timing start_timing(const motion_plan& plan, std::int64_t now_ns) {
  plan_timing timing;
  timing.plan = &plan;
  timing.schedule.origin_ns = now_ns;
  return timing;
}

void segment_placed(plan_timing& timing, std::size_t move, std::int64_t chord, std::int64_t chords) {
  const bool new_move = move != timing.move || chord == 1;
  timing.move = move;
  timing.chord = chord;
  timing.chords = chords;
  if (!new_move || move >= timing.plan->moves.size()) {
    return;
  }
  timing.profile = timing.plan->moves[move];
  const double behind_s = timing.plan_s - timing.profile.start_s;
  if (behind_s > 0.0) {
    timing.schedule.origin_ns += std::llround(behind_s * 1e9);
    timing.schedule.shifted_ns += std::llround(behind_s * 1e9);
  }
  timing.plan_s = timing.profile.start_s;
}

double iteration_due_s(const plan_timing& timing, std::int64_t iteration, std::int64_t iterations) {
  const double along = (static_cast<double>(timing.chord - 1) +
                        static_cast<double>(iteration + 1) / static_cast<double>(iterations)) /
                       static_cast<double>(timing.chords);
  return timing.profile.start_s + time_at(timing.profile, along * timing.profile.length_mm);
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
