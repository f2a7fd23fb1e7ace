// Planning: each move's caps and corner limit as it is added, then the
// backward and the forward pass over all of them.
#include "motion_planner.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "junction_speed.h"
#include "move_limits.h"
#include "move_timing.h"

namespace {

struct limit_rule {
  const char* name;  // the setting's name as the operator writes it
  double motion_limits::*value;
  bool zero_allowed;
  const char* unit;
};

constexpr limit_rule limit_rules[] = {
    {"max-speed-x", &motion_limits::max_speed_x, false, "mm/s"},
    {"max-speed-y", &motion_limits::max_speed_y, false, "mm/s"},
    {"acceleration-x", &motion_limits::acceleration_x, false, "mm/s²"},
    {"acceleration-y", &motion_limits::acceleration_y, false, "mm/s²"},
    {"junction-deviation", &motion_limits::junction_deviation_mm, true, "mm"},
    {"steps-per-mm-x", &motion_limits::steps_per_mm_x, false, "steps/mm"},
    {"steps-per-mm-y", &motion_limits::steps_per_mm_y, false, "steps/mm"},
    {"board-call-time", &motion_limits::board_call_s, true, "s"},
};

bool is_unit(plan_direction direction) {
  return std::fabs(std::hypot(direction.x, direction.y) - 1.0) <= 1e-6;
}

void check_move(const plan_request& move) {
  const auto refuse = [&move](const char* what) {
    throw std::invalid_argument("line " + std::to_string(move.line) + ": " + what);
  };
  if (!std::isfinite(move.length_mm) || move.length_mm < 0.0) {
    refuse("the move's length must be a number of 0 mm or more");
  }
  if (!std::isfinite(move.wait_before_s) || move.wait_before_s < 0.0) {
    refuse("the wait before the move must be a number of 0 s or more");
  }
  if (move.length_mm == 0.0) {
    return;
  }
  if (!(move.speed_mm_s > 0.0) || !std::isfinite(move.speed_mm_s)) {
    refuse("the move's speed must be a number above 0 mm/s");
  }
  if (!is_unit(move.start) || !is_unit(move.end)) {
    refuse("the move's tangents must be unit vectors");
  }
  if (!std::isfinite(move.arc_radius_mm) || move.pulses < 0) {
    refuse("the move's radius must be a number and its pulses 0 or more");
  }
}

}  // namespace

std::string motion_limits_fault(const motion_limits& limits) {
  for (const limit_rule& rule : limit_rules) {
    const double value = limits.*rule.value;
    const bool too_small = rule.zero_allowed ? value < 0.0 : !(value > 0.0);
    if (!std::isfinite(value) || too_small) {
      return std::string(rule.name) + " must be a number " +
             (rule.zero_allowed ? "of 0 or more" : "above 0") + " (" + rule.unit + ")";
    }
  }
  return {};
}

plan_draft start_plan(const motion_limits& limits) {
  const std::string fault = motion_limits_fault(limits);
  if (!fault.empty()) {
    throw std::invalid_argument(fault);
  }
  plan_draft draft;
  draft.limits = limits;
  return draft;
}

void add_move(plan_draft& draft, const plan_request& move) {
  check_move(move);
  const bool at_rest = move.rest_before || move.wait_before_s > 0.0;
  planned_move planned;
  planned.length_mm = move.length_mm;
  planned.line = move.line;
  planned.start_s = move.wait_before_s;  // until finished
  if (move.length_mm == 0.0) {
    planned.cruise_mm_s = std::numeric_limits<double>::infinity();
    planned.acceleration_mm_s2 = 1.0;  // any: it has no distance to use it on
    // At rest, its exit is 0 too: it has no length to gain speed on.
    planned.entry_mm_s = at_rest ? 0.0 : std::numeric_limits<double>::infinity();
  } else {
    const move_caps caps = caps_of_move(move, draft.limits);
    planned.cruise_mm_s = caps.speed_mm_s;
    planned.acceleration_mm_s2 = caps.acceleration_mm_s2;
    planned.entry_mm_s = at_rest ? 0.0
                                 : std::min({junction_speed(draft.last_end, move.start, draft.limits),
                                             draft.last_cap_mm_s, caps.speed_mm_s});
    draft.plan.moves_slowed_by_board += caps.board_bound ? 1 : 0;
    draft.last_end = move.end;
    draft.last_cap_mm_s = caps.speed_mm_s;
  }
  draft.plan.moves.push_back(planned);
}

namespace {

// The speed reached from speed v over distance d at acceleration a.
double reachable(double v, double a, double d) { return std::sqrt(v * v + 2.0 * a * d); }

void backward_pass(std::vector<planned_move>& moves) {
  double next_entry = 0.0;  // the run ends at rest
  for (auto move = moves.rbegin(); move != moves.rend(); ++move) {
    move->exit_mm_s = next_entry;
    move->entry_mm_s = std::min(move->entry_mm_s,
                                reachable(move->exit_mm_s, move->acceleration_mm_s2, move->length_mm));
    next_entry = move->entry_mm_s;
  }
}

}  // namespace

void enter_at(planned_move& move, double entry) {
  const double a = move.acceleration_mm_s2;
  move.entry_mm_s = entry;
  move.exit_mm_s = std::min(move.exit_mm_s, reachable(entry, a, move.length_mm));
  // Where the ramp up from the entry meets the ramp down to the exit.
  const double peak =
      std::sqrt((2.0 * a * move.length_mm + entry * entry + move.exit_mm_s * move.exit_mm_s) / 2.0);
  move.cruise_mm_s = std::min(move.cruise_mm_s, peak);
}

namespace {

// Also sets each move's cruise (the cap, or the peak where its ramps meet)
// and start time, and returns the plan's duration.
double forward_pass(std::vector<planned_move>& moves) {
  double previous_exit = 0.0;  // the run starts at rest
  double now = 0.0;
  for (planned_move& move : moves) {
    enter_at(move, previous_exit);
    now += move.start_s;  // the wait before it
    move.start_s = now;
    now += move_duration(move);
    previous_exit = move.exit_mm_s;
  }
  return now;
}

}  // namespace

motion_plan finish_plan(plan_draft&& draft) {
  motion_plan plan = std::move(draft.plan);
  backward_pass(plan.moves);
  plan.duration_s = forward_pass(plan.moves);
  return plan;
}

motion_plan plan_motion(std::span<const plan_request> moves, const motion_limits& limits) {
  plan_draft draft = start_plan(limits);
  draft.plan.moves.reserve(moves.size());
  for (const plan_request& move : moves) {
    add_move(draft, move);
  }
  return finish_plan(std::move(draft));
}
