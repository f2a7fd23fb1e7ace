// The preview's report: pulses, path, extent, travel and the estimate.
#include "preview_report.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "axis_scale.h"
#include "duration_estimate.h"
#include "pacing_delay.h"
#include "processor_clock.h"
#include "report_text.h"
#include "summary.h"

namespace {

using pathreplay::axis;
using pathreplay::format;
using pathreplay::mm_text;

// Millimetres of a position as the report prints them.
std::string mm(std::int64_t steps, const axis_config& a) { return mm_text(steps_to_mm(steps, a)); }

// The extent of one axis in millimetres, smaller end first (a negative
// calibration turns the steps' order round).
std::string extent(std::int64_t low, std::int64_t high, const axis_config& a) {
  // Adding 0.0 clears the sign of a negative zero. At -0.01 mm per step, the steps 0 to 500 give 0
  // and -5 mm, and fmin and fmax put them in the order -5, 0.
  const double one = steps_to_mm(low, a) + 0.0;
  const double other = steps_to_mm(high, a) + 0.0;
  return mm_text(std::fmin(one, other)) + " to " + mm_text(std::fmax(one, other)) + " mm";
}

std::string pulses_line(const char* name, const pathreplay::axis_pulses& pulses) {
  return format("%s pulses: %" PRId64 " towards +, %" PRId64 " towards -\n", name, pulses.plus,
                pulses.minus);
}

// delay must be the one the timing was measured for, since a difference between the two is read as
// scaling.
std::string pace_text(const char* name, const pace_timing& timing, std::int32_t delay) {
  std::string text = format("%s %.2f us per pulse at %" PRId64 " terms", name,
                            timing.seconds_per_pace * 1e6, std::int64_t{delay} * pacing_terms_per_unit);
  // They differ when the delay is above longest_measured_units: a delay of 5000 is run at 1000
  // units, and its time is the measured one times 5.
  if (timing.measured_units != delay) {
    text += format(" (measured at %" PRId64 ", scaled)", std::int64_t{timing.measured_units} * pacing_terms_per_unit);
  }
  return text;
}

// An axis moving alone: one step per wait and two board calls. Without a
// wait (a delay of 0 or below) only the board's calls set its pace: with no
// time given for them there is no figure to print.
bool feed_set_by_board_alone(std::int32_t delay, const preview_facts& facts) {
  // A given call time of 0 counts as none: the divisor of the feed would then hold nothing but the
  // time of an empty pace() call.
  return delay <= 0 && (!facts.call_time_given || facts.seconds_per_call == 0.0);
}

std::string feed_text(const char* name, const axis_config& a, const pace_timing& timing,
                      std::int32_t delay, const preview_facts& facts) {
  // Tested first, because an axis that stands still has no feed, whatever the delay and the call
  // time.
  if (axis_stands_still(a)) {
    return format("%s does not move", name);
  }
  if (feed_set_by_board_alone(delay, facts)) {
    return format("%s as fast as the board takes its calls", name);
  }
  // Each step costs one wait and two line writes, up and down. With 0.01 mm per step, a wait of
  // 1.2 ms and calls of 5 us, that is 0.01 / 0.00121, about 8.26 mm/s. The absolute value allows
  // for a negative calibration.
  const double feed =
      std::fabs(steps_to_mm(1, a)) / (timing.seconds_per_pace + 2.0 * facts.seconds_per_call);
  if (!std::isfinite(feed)) {  // a step of nearly the largest double in mm
    return format("%s beyond %.4g mm/s", name, std::numeric_limits<double>::max());
  }
  return format(delay <= 0 ? "%s %.4g mm/s, the board's calls alone" : "%s %.4g mm/s", name, feed);
}

std::string feed_line(const preview_facts& facts) {
  // One note serves both axes: a single axis without a figure is enough to choose the hint about
  // porttime.
  const char* note =
      feed_set_by_board_alone(facts.delay_x, facts) || feed_set_by_board_alone(facts.delay_y, facts)
          ? " (no wait between pulses: porttime measures the board's calls, for --call-time)\n"
      : facts.call_time_given
          ? " (one axis moving alone)\n"
          : " (one axis moving alone, on the simulated board: a real board's calls make it "
            "slower, see --call-time)\n";
  return "Feed: " + feed_text("X", facts.config.x, facts.pace_x, facts.delay_x, facts) + ", " +
         feed_text("Y", facts.config.y, facts.pace_y, facts.delay_y, facts) + note;
}

// The exit point's coordinate on the axis where the path left: four
// decimals, or as many more as it takes to show it beyond the box's edge.
std::string exit_mm(std::int64_t steps, const axis_config& a, double min_mm, double max_mm) {
  const double at = steps_to_mm(steps, a);
  std::string text = mm_text(at);
  // The text is tested before it is lengthened, so four decimals stay when they are enough. With
  // an edge at 10 and a position of 10.00003, "10.0000" does not show the exit and "10.00003"
  // does. Positions from largest_fixed_mm on keep the form mm_text gave them.
  for (int decimals = 5; decimals <= 17 && std::fabs(at) < pathreplay::largest_fixed_mm;
       ++decimals) {
    // Reads the printed text back, because the rounded figure the user sees must lie outside, not
    // just the exact position.
    const double shown = std::strtod(text.c_str(), nullptr);
    if (shown < min_mm || shown > max_mm) {
      break;
    }
    text = format("%.*f", decimals, at);
  }
  return text;
}

// Needs facts.travel to hold a box; preview_report calls it only then.
std::string travel_text(const preview_facts& facts, const preview_run& run) {
  const travel_box& box = *facts.travel;
  using pathreplay::given_number_text;
  std::string text = "Travel X " + given_number_text(box.x_min) + " to " +
                     given_number_text(box.x_max) + " mm, Y " + given_number_text(box.y_min) +
                     " to " + given_number_text(box.y_max) + " mm: ";
  const step_range& x = run.travel_x();
  const step_range& y = run.travel_y();
  // The run starts at step 0 on both axes, so a range without 0 means the start is already
  // outside. This comes before the exit test, as a path that begins outside has no point where it
  // leaves.
  if (x.low > 0 || x.high < 0 || y.low > 0 || y.high < 0) {
    return text + "the start position is outside it.\n";
  }
  const travel_exit* left = run.left_travel();
  if (left == nullptr) {
    return text + "the path stays inside.\n";
  }
  // Uses the same times per pulse and per call as the estimate of the whole run, applied to the
  // counts up to the exit, so that the two durations can be compared.
  const duration_estimate before = estimate_duration(
      {left->x_pulses_until, left->y_pulses_until, left->calls_until, left->dwell_seconds_until},
      facts.pace_x.seconds_per_pace, facts.pace_y.seconds_per_pace, facts.seconds_per_call);
  // A pulse moves one axis, so the first position outside is beyond the range of just one of them.
  // That coordinate gets the extra decimals and the other is printed as usual.
  const bool left_along_x = left->at.x < x.low || left->at.x > x.high;
  const std::int64_t pulses = left->x_pulses_until + left->y_pulses_until;
  return text + "the path leaves it at X " +
         (left_along_x ? exit_mm(left->at.x, facts.config.x, box.x_min, box.x_max)
                       : mm(left->at.x, facts.config.x)) +
         " mm, Y " +
         (left_along_x ? mm(left->at.y, facts.config.y)
                       : exit_mm(left->at.y, facts.config.y, box.y_min, box.y_max)) +
         " mm, " + clock_text(before.total_seconds) +
         format(" into the run (after %" PRId64 " pulse%s).\n", pulses, pulses == 1 ? "" : "s");
}

}  // namespace

// Call it after walk_ends: the replay exists only once the walk has begun, and the length of the
// last segment is added when the walk ends.
std::string preview_report(const preview_facts& facts, const preview_run& run) {
  const pathreplay::port_replay& replay = run.replay();
  const pathreplay::step_path& path = replay.path();
  const machine_config& c = facts.config;
  const auto& x = replay.pulses(axis::x);
  const auto& y = replay.pulses(axis::y);
  // The wait seconds hold the program's pauses and the lift's settling together; the dwells and
  // lift lines below show them apart.
  const run_counts counts{x.plus + x.minus, y.plus + y.minus, run.calls(), run.wait_seconds()};
  const duration_estimate estimate =
      estimate_duration(counts, facts.pace_x.seconds_per_pace, facts.pace_y.seconds_per_pace,
                        facts.seconds_per_call);

  std::string text = "\nPreview of the run (nothing moved):\n";
  text += pulses_line("X", x);
  text += pulses_line("Y", y);
  text += format("Board calls: %" PRId64 " in all, %" PRId64 " of them in the walk\n",
                 counts.board_calls, run.walk_calls());
  // A G-code arc is drawn as chords, each a segment of its own: the count
  // says so, lest it be read as the program's moves.
  text += format("Segments: %" PRId64 " (straight moves; an arc's chords count one each)\n",
                 run.segments());
  text += "Path length: " + mm_text(run.path_length_mm()) + " mm\n";
  if (path.lift_seen()) {
    text += pathreplay::lift_line(replay.lengths());
  }
  text += "End point: X " + mm(path.end().x, c.x) + " mm, Y " + mm(path.end().y, c.y) + " mm\n";
  text += "Extent: X " + extent(path.low().x, path.high().x, c.x) + ", Y " +
          extent(path.low().y, path.high().y, c.y) + "\n";
  text += "Estimated duration: " + clock_text(estimate.total_seconds) +
          format(" (%.3f s) on this machine, when no other program competes for the processor\n",
                 estimate.total_seconds);
  // The wording must follow the same clock test as measure_pace: the median (the mean of the 6th
  // and 7th of 12 sorted slices) for thread time, the fastest slice otherwise.
  text += format("  pacing:      %.3f s: ", estimate.pacing_seconds) +
          pace_text("X", facts.pace_x, facts.delay_x) + ", " +
          pace_text("Y", facts.pace_y, facts.delay_y) +
          format(processor_clock_is_thread_time()
                     ? ", measured now (the median of %d slices of processor time)\n"
                     : ", measured now (the fastest of %d slices)\n",
                 pace_slices);
  text += format("  board calls: %.3f s: %.4g us per call, ", estimate.call_seconds,
                 facts.seconds_per_call * 1e6) +
          (facts.call_time_given ? "as given"
                                 : "the simulated board's (--call-time for a real board; porttime "
                                   "measures it)") +
          "\n";
  if (run.dwell_seconds() > 0.0) {
    text += format("  dwells:      %.3f s: the pauses the program asks for\n",
                   run.dwell_seconds());
  }
  // Decided by the count, not the seconds, so settle waits of zero length are still reported.
  if (run.settle_waits() > 0) {
    text += format("  lift:        %.3f s: %" PRId64
                   " settle waits, one after each time the tool went down or up\n",
                   run.settle_seconds(), run.settle_waits());
  }
  text += feed_line(facts);
  if (facts.travel) {
    text += travel_text(facts, run);
  }
  if (!facts.svg.empty()) {
    text += "Picture of the path: " + facts.svg + "\n";
  }
  return text;
}
