// The replay's summary: pulses, end position, extent, writes and lengths.
#include "summary.h"

#include <cinttypes>
#include <cstdio>

#include "report_text.h"

namespace pathreplay {
namespace {

// The name is passed twice, first and last, because the pattern repeats the axis after the counts.
// The arguments must keep the pattern's order and types, since snprintf converts nothing.
std::string pulses_line(const char* name, const axis_pulses& pulses) {
  return format("%s pulses: %" PRId64 " towards +, %" PRId64 " towards -, %" PRId64
                " while %s was switched off (they moved nothing)\n",
                name, pulses.plus, pulses.minus, pulses.off, name);
}

// Only the step count goes through format here. The millimetres come from mm_text, so a rounded
// zero or a huge value reads the same here as in lift_line.
std::string steps_and_mm(std::int64_t steps, const axis_config& axis) {
  return format("%" PRId64 " steps (", steps) + mm_text(steps_to_mm(steps, axis)) + " mm)";
}

}  // namespace

std::string lift_line(const move_lengths& lengths) {
  return "Tool lift (line 7): drawn " + mm_text(lengths.tool_down_mm) +
         " mm with the tool down, travel " + mm_text(lengths.tool_up_mm) +
         " mm with the tool up (straight moves)\n";
}

std::string summary_text(const replay_facts& facts, const port_replay& replay,
                         const machine_config& config) {
  const step_path& path = replay.path();
  std::string text;
  // Both kinds of input report the same replay.writes(); only the wording differs. Refused calls
  // are looked at for logs alone.
  if (facts.kind == input_kind::board_log) {
    text += format("Board call log %s: %" PRId64 " lines, %" PRId64 " writes to the port\n",
                   facts.input.c_str(), facts.lines, replay.writes());
    if (facts.refused_calls > 0) {
      text += format("Calls refused by the board: %" PRId64 " (they moved nothing)\n",
                     facts.refused_calls);
    }
  } else {
    text += format("Value change dump %s: %" PRId64 " lines, %" PRId64
                   " level changes of the port\n",
                   facts.input.c_str(), facts.lines, replay.writes());
  }
  // With no journals the sentence is left out; with 1 it reads "1 journal", with 2 "2 journals".
  if (facts.journals > 0) {
    text += format("Read after its lines: the records that a killed run left in %d "
                   "journal%s beside it, not yet in the file\n",
                   facts.journals, facts.journals == 1 ? "" : "s");
  }
  // A line number of 0 or less means no early end, and nothing is printed. Otherwise the place is
  // written as input:line, followed by the reason.
  if (facts.ends_early.line > 0) {
    text += format("Ends early at %s:%" PRId64 ": %s\n", facts.input.c_str(),
                   facts.ends_early.line, facts.ends_early.what.c_str());
  }
  text += pulses_line("X", replay.pulses(axis::x));
  text += pulses_line("Y", replay.pulses(axis::y));
  // steps_and_mm takes the steps and the calibration of one axis, so path.end().x must go with
  // config.x and y with config.y; the same pairing holds for the extent below.
  text += "End position: X " + steps_and_mm(path.end().x, config.x) + ", Y " +
          steps_and_mm(path.end().y, config.y) + "\n";
  text += "Extent: X " + steps_and_mm(path.low().x, config.x) + " to " +
          steps_and_mm(path.high().x, config.x) + "\n";
  // Eight spaces, the length of "Extent: ", put the Y range under the X range.
  text += "        Y " + steps_and_mm(path.low().y, config.y) + " to " +
          steps_and_mm(path.high().y, config.y) + "\n";
  text += format("Stretches of the path (runs of steps in one direction): %" PRId64 "\n",
                 path.stretch_count());
  // The lengths with the tool down and up are told apart only once the path has seen the lift, so
  // without it the report ends with the stretches.
  if (path.lift_seen()) {
    text += lift_line(replay.lengths());
  }
  return text;
}

}  // namespace pathreplay
