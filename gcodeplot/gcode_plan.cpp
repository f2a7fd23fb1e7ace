// A G-code program's moves as the planner's requests: lengths, tangents
// and radii from the program, pulses from the chords' whole steps, rest
// and waits where the walk stands.
#include "gcode_plan.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>

#include "arc_chords.h"
#include "exact_step.h"
#include "motion_planner.h"
#include "tool_lift.h"

bool plans_the_run(const table_settings& settings) {
  return settings.acceleration_x.has_value() && settings.acceleration_y.has_value();
}

motion_limits gcode_motion_limits(const table_settings& settings, double kx, double ky) {
  motion_limits limits;
  limits.max_speed_x = settings.max_speed_x;
  limits.max_speed_y = settings.max_speed_y;
  limits.acceleration_x = settings.acceleration_x.value_or(0.0);
  limits.acceleration_y = settings.acceleration_y.value_or(0.0);
  limits.junction_deviation_mm = settings.junction_deviation;
  limits.steps_per_mm_x = std::fabs(kx);
  limits.steps_per_mm_y = std::fabs(ky);
  limits.board_call_s = settings.board_call_time * 1e-6;  // µs
  return limits;
}

namespace {

bool runs_at_a_feed(gcode_move_kind kind) { return kind == gcode_move_kind::line || is_arc(kind); }

}  // namespace

std::string gcode_feed_fault(const gcode_program& program) {
  for (const gcode_move& move : program.moves) {
    if (runs_at_a_feed(move.kind) && move.feed_mode != gcode_feed_mode::none &&
        !(move.feed > 0.0)) {
      return std::to_string(move.line) + ": F" + exact_number_text(move.feed) +
             ": a planned run needs a feed above 0";
    }
  }
  return {};
}

double gcode_move_speed(const gcode_move& move, double length_mm, const table_settings& settings) {
  if (move.kind == gcode_move_kind::rapid) {
    return settings.rapid_speed;
  }
  switch (move.feed_mode) {
    case gcode_feed_mode::none:
      return settings.feed / 60.0;
    case gcode_feed_mode::per_minute:
      return move.feed / 60.0;
    case gcode_feed_mode::inverse_time:
      break;
  }
  return length_mm * move.feed / 60.0;  // the move takes 1/F minutes
}

namespace {

// The pulses of exact steps from `from` to `to`, both axes.
std::int64_t pulses_between(whole_steps from, whole_steps to) {
  return std::llabs(to.x - from.x) + std::llabs(to.y - from.y);
}

// Where the walk is while the plan follows it: the end of the last move in
// millimetres and in whole steps, and the tool's lift.
struct plan_walk {
  double x_mm = 0.0;
  double y_mm = 0.0;
  whole_steps at;
  bool tool_down = false;
};

plan_request straight_request(plan_walk& walk, const gcode_move& move, double kx, double ky) {
  plan_request request;
  const double dx = move.x - walk.x_mm;
  const double dy = move.y - walk.y_mm;
  request.length_mm = std::hypot(dx, dy);
  if (request.length_mm > 0.0) {
    request.start = {dx / request.length_mm, dy / request.length_mm};
    request.end = request.start;
  }
  const whole_steps to = nearest_steps(move.x, move.y, kx, ky);
  request.pulses = pulses_between(walk.at, to);
  walk.at = to;
  return request;
}

// The tangent of an arc at an angle about its centre.
plan_direction tangent_at(double angle, double turning) {
  return {-std::sin(angle) * turning, std::cos(angle) * turning};
}

plan_request arc_request(plan_walk& walk, const gcode_move& move, double kx, double ky) {
  const arc_geometry arc = arc_of(walk.x_mm, walk.y_mm, move);
  const double turning = arc.sweep > 0.0 ? 1.0 : -1.0;
  plan_request request;
  request.length_mm = std::fabs(arc.sweep) * (arc.start_radius + arc.end_radius) / 2.0;
  request.start = tangent_at(arc.start_angle, turning);
  request.end = tangent_at(arc.start_angle + arc.sweep, turning);
  // The tighter end's radius: the centripetal limit holds all along.
  request.arc_radius_mm = std::fmin(arc.start_radius, arc.end_radius) * turning;
  const std::int64_t chords =
      arc_chord_count(arc, arc_chord_tolerance_mm, shortest_chord_mm(kx, ky));
  for (std::int64_t k = 1; k <= chords; ++k) {
    const mm_point end = arc_chord_end(arc, k, chords);
    const whole_steps to = nearest_steps(end.x, end.y, kx, ky);
    request.pulses += pulses_between(walk.at, to);
    walk.at = to;
  }
  return request;
}

// The settle the walk waits before this move when the lift changes there
// (set_tool's rule), or 0.
double lift_settle(plan_walk& walk, const table_settings& settings, bool down) {
  if (!settings.lift || walk.tool_down == down) {
    return 0.0;
  }
  walk.tool_down = down;
  return down ? settings.lift_down_settle : settings.lift_up_settle;
}

}  // namespace

void for_each_plan_request(const gcode_plan_input& input,
                           const std::function<void(const plan_request&)>& add) {
  const table_settings& settings = input.settings;
  plan_walk walk;
  bool rest_next = true;  // the run starts at rest
  for (const gcode_move& move : input.program.moves) {
    const double settle = lift_settle(walk, settings, tool_down_for(move, walk.tool_down));
    plan_request request;
    if (moves_the_tool(move.kind)) {
      request = is_arc(move.kind) ? arc_request(walk, move, input.kx, input.ky)
                                  : straight_request(walk, move, input.kx, input.ky);
      request.speed_mm_s = gcode_move_speed(move, request.length_mm, settings);
    }
    request.line = move.line;
    request.wait_before_s = settle;
    request.rest_before = rest_next || settle > 0.0;
    rest_next = false;
    if (move.kind == gcode_move_kind::dwell) {
      request.wait_before_s += move.dwell_seconds;
      rest_next = true;
    }
    const bool pauses = move.kind == gcode_move_kind::stop ||
                        (move.kind == gcode_move_kind::optional_stop && input.optional_stops);
    request.rest_before = request.rest_before || pauses;
    add(request);
    walk.x_mm = move.x;
    walk.y_mm = move.y;
  }
  plan_request last_raise;  // the walk's last set_tool, after every move
  const std::size_t moves = input.program.moves.size();
  last_raise.line = moves > 0 ? input.program.moves[moves - 1].line : 0;
  last_raise.wait_before_s = lift_settle(walk, settings, false);
  last_raise.rest_before = true;
  add(last_raise);
}

motion_plan plan_gcode(const gcode_plan_input& input) {
  plan_draft draft = start_plan(gcode_motion_limits(input.settings, input.kx, input.ky));
  draft.plan.moves.reserve(input.program.moves.size() + 1);
  for_each_plan_request(input, [&draft](const plan_request& request) { add_move(draft, request); });
  return finish_plan(std::move(draft));
}
