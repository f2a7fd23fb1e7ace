// The plan as CSV and as an SVG picture of speed over time.
#include "plan_writers.h"

#include <algorithm>
#include <cstdio>

#include "move_timing.h"

namespace {

// Numbers as printf's %.9g writes them: the same text on every machine.
void put(std::ostream& out, double value) {
  // Nine significant digits take at most 16 characters with sign, point and exponent, so the text
  // is never cut short.
  char text[32];
  std::snprintf(text, sizeof text, "%.9g", value);
  out << text;
}

}  // namespace

void write_plan_csv(std::ostream& out, const motion_plan& plan) {
  out << "line,length_mm,entry_mm_s,cruise_mm_s,exit_mm_s,start_s,time_s\n";
  for (const planned_move& move : plan.moves) {
    out << move.line;
    // The order here must match the header's columns after the line number. The last value isn't
    // stored in the move but worked out from its ramps.
    for (double value : {move.length_mm, move.entry_mm_s, move.cruise_mm_s, move.exit_mm_s,
                         move.start_s, move_duration(move)}) {
      out << ',';
      put(out, value);
    }
    out << '\n';
  }
}

namespace {

constexpr double picture_width = 800.0;
constexpr double picture_height = 300.0;
constexpr double margin = 40.0;

// The run's duration and top speed, which fill the picture inside its margins. Both are divisors,
// so neither may be 0.
struct speed_scale {
  double seconds;
  double speed;

  // SVG's y grows downwards, so the speed is taken off the bottom edge. Halfway through the run at
  // top speed, x is 40 + 0.5 * 720 = 400 and y is 300 - 40 - 220 = 40. The trailing space parts
  // this point from the next.
  void point(std::ostream& out, double t, double v) const {
    put(out, margin + t / seconds * (picture_width - 2.0 * margin));
    out << ',';
    put(out, picture_height - margin - v / speed * (picture_height - 2.0 * margin));
    out << ' ';
  }
};

}  // namespace

void write_speed_svg(std::ostream& out, const motion_plan& plan) {
  double top_speed = 0.0;
  for (const planned_move& move : plan.moves) {
    top_speed = std::max(top_speed, move.cruise_mm_s);
  }
  // An empty plan has no duration or top speed; 1 in their place keeps 0 / 0, a NaN, out of the
  // points.
  const speed_scale scale{plan.duration_s > 0.0 ? plan.duration_s : 1.0,
                          top_speed > 0.0 ? top_speed : 1.0};
  const double left = margin;
  const double right = picture_width - margin;
  const double bottom = picture_height - margin;
  out << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << picture_width << "\" height=\""
      << picture_height << "\" font-family=\"sans-serif\" font-size=\"12\">\n";
  out << "<path d=\"M" << left << ',' << margin << " V" << bottom << " H" << right
      << "\" fill=\"none\" stroke=\"black\"/>\n";
  // The labels for people: a few digits, as the report gives them.
  char label[64];
  std::snprintf(label, sizeof label, "%.4g mm/s", top_speed);
  out << "<text x=\"" << left << "\" y=\"" << margin - 8.0 << "\">" << label << "</text>\n";
  std::snprintf(label, sizeof label, "%.3f s", plan.duration_s);
  out << "<text x=\"" << left << "\" y=\"" << bottom + 20.0 << "\">0 s</text>\n";
  out << "<text x=\"" << right << "\" y=\"" << bottom + 20.0 << "\" text-anchor=\"end\">" << label
      << "</text>\n";
  out << "<polyline fill=\"none\" stroke=\"steelblue\" points=\"";
  // Starting from the corner draws a wait before the first move as a flat line along the time
  // axis.
  scale.point(out, 0.0, 0.0);
  for (const planned_move& move : plan.moves) {
    const move_phases phases = phases_of(move);
    // time_at counts from the move's own start, hence start_s. A 10 mm move from rest to rest at
    // 10 mm/s and 100 mm/s² has its corners 0, 0.1, 1.0 and 1.1 s after start_s. Without a cruise
    // the two middle corners coincide.
    const double cruise_from = move.start_s + time_at(move, phases.accelerating_mm);
    const double slowing_from =
        move.start_s + time_at(move, phases.accelerating_mm + phases.cruising_mm);
    scale.point(out, move.start_s, move.entry_mm_s);
    scale.point(out, cruise_from, move.cruise_mm_s);
    scale.point(out, slowing_from, move.cruise_mm_s);
    scale.point(out, move.start_s + move_duration(move), move.exit_mm_s);
  }
  out << "\"/>\n</svg>\n";
}
