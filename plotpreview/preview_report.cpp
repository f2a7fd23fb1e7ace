#include "preview_report.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>

#include "duration_estimate.h"

namespace {

using pathreplay::axis;

// printf into a string; every piece of the report is one short line.
template <typename... Values>
std::string format(const char* pattern, Values... values) {
  char text[256];
  std::snprintf(text, sizeof text, pattern, values...);
  return text;
}

// Millimetres as the report prints them; + 0.0 turns -0 into 0.
std::string mm(std::int64_t steps, const axis_config& a) {
  return format("%.4f", position_mm(steps, a) + 0.0);
}

// The extent of one axis in millimetres, smaller end first (a negative
// calibration turns the steps' order round).
std::string extent(std::int64_t low, std::int64_t high, const axis_config& a) {
  const double one = position_mm(low, a) + 0.0;
  const double other = position_mm(high, a) + 0.0;
  return format("%.4f to %.4f mm", std::fmin(one, other), std::fmax(one, other));
}

std::string pulses_line(const char* name, const pathreplay::axis_pulses& pulses) {
  return format("%s pulses: %" PRId64 " towards +, %" PRId64 " towards -\n", name, pulses.plus,
                pulses.minus);
}

std::string pace_text(const char* name, const pace_timing& timing, std::int32_t delay) {
  std::string text = format("%s %.2f us per pulse at %" PRId64 " terms", name,
                            timing.seconds_per_pace * 1e6, std::int64_t{delay} * 1000);
  if (timing.measured_units != delay) {
    text += format(" (measured at %" PRId64 ", scaled)", std::int64_t{timing.measured_units} * 1000);
  }
  return text;
}

// An axis moving alone: one step per wait and two board calls.
std::string feed_text(const char* name, const axis_config& a, const pace_timing& timing,
                      double seconds_per_call) {
  if (a.steps == 0) {
    return format("%s does not move", name);
  }
  return format("%s %.4g mm/s", name,
                std::fabs(axis_mm_per_step(a)) / (timing.seconds_per_pace + 2.0 * seconds_per_call));
}

std::string travel_text(const preview_facts& facts, const preview_run& run) {
  const travel_box& box = *facts.travel;
  std::string text = format("Travel X %g to %g mm, Y %g to %g mm: ", box.x_min, box.x_max,
                            box.y_min, box.y_max);
  const step_range x = steps_within(box.x_min, box.x_max, facts.config.x);
  const step_range y = steps_within(box.y_min, box.y_max, facts.config.y);
  if (x.low > 0 || x.high < 0 || y.low > 0 || y.high < 0) {
    return text + "the start position is outside it.\n";
  }
  const travel_exit* left = run.left_travel();
  if (left == nullptr) {
    return text + "the path stays inside.\n";
  }
  const duration_estimate before = estimate_duration(
      {left->x_pulses_until, left->y_pulses_until, left->calls_until},
      facts.pace_x.seconds_per_pace, facts.pace_y.seconds_per_pace, facts.seconds_per_call);
  return text + "the path leaves it at X " + mm(left->at.x, facts.config.x) + " mm, Y " +
         mm(left->at.y, facts.config.y) + " mm, " + clock_text(before.total_seconds) +
         format(" into the run (after %" PRId64 " pulses).\n",
                left->x_pulses_until + left->y_pulses_until);
}

}  // namespace

std::string preview_report(const preview_facts& facts, const preview_run& run) {
  const pathreplay::port_replay& replay = run.replay();
  const pathreplay::step_path& path = replay.path();
  const machine_config& c = facts.config;
  const auto& x = replay.pulses(axis::x);
  const auto& y = replay.pulses(axis::y);
  const run_counts counts{x.plus + x.minus, y.plus + y.minus, run.calls()};
  const duration_estimate estimate =
      estimate_duration(counts, facts.pace_x.seconds_per_pace, facts.pace_y.seconds_per_pace,
                        facts.seconds_per_call);

  std::string text = "\nPreview of the run (nothing moved):\n";
  text += pulses_line("X", x);
  text += pulses_line("Y", y);
  text += format("Board calls: %" PRId64 " in all, %" PRId64 " of them in the walk\n",
                 counts.board_calls, run.walk_calls());
  text += format("Segments: %" PRId64 "\n", run.segments());
  text += format("Path length: %.4f mm\n", run.path_length_mm());
  text += "End point: X " + mm(path.end().x, c.x) + " mm, Y " + mm(path.end().y, c.y) + " mm\n";
  text += "Extent: X " + extent(path.low().x, path.high().x, c.x) + ", Y " +
          extent(path.low().y, path.high().y, c.y) + "\n";
  text += "Estimated duration: " + clock_text(estimate.total_seconds) +
          format(" (%.3f s) on this machine\n", estimate.total_seconds);
  text += format("  pacing:      %.3f s: ", estimate.pacing_seconds) +
          pace_text("X", facts.pace_x, facts.delay_x) + ", " +
          pace_text("Y", facts.pace_y, facts.delay_y) + ", measured now\n";
  text += format("  board calls: %.3f s: %.4g us per call, ", estimate.call_seconds,
                 facts.seconds_per_call * 1e6) +
          (facts.call_time_given ? "as given" : "the simulated board's (--call-time for a real board)") +
          "\n";
  text += "Feed: " + feed_text("X", c.x, facts.pace_x, facts.seconds_per_call) + ", " +
          feed_text("Y", c.y, facts.pace_y, facts.seconds_per_call) + " (one axis moving alone)\n";
  if (facts.travel) {
    text += travel_text(facts, run);
  }
  if (!facts.svg.empty()) {
    text += "Picture of the path: " + facts.svg + "\n";
  }
  return text;
}
