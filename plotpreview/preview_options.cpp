#include "preview_options.h"

#include <cmath>
#include <cstdlib>
#include <string_view>

const char* const preview_usage_line =
    "Usage: plotpreview [--svg FILE] [--travel XMIN,XMAX,YMIN,YMAX] [--call-time MICROSECONDS] "
    "spiral|dragon\n";

const char* const preview_help_text =
    "\n"
    "Shows what a spiralplot or dragonplot run would do, before anything moves.\n"
    "Reads stepcfg2.txt in the current folder and asks the curve's questions\n"
    "exactly as the plotter does, up to but not including the confirmation (an\n"
    "answers file made for the plotter works unchanged), then walks the curve\n"
    "with the plotter's own stepping engine, counting the waits instead of\n"
    "performing them and writing nothing to the board. It prints:\n"
    "\n"
    "  the pulses per axis and direction, and the board calls of the whole run;\n"
    "  the segments, the path length, the end point and the extent of the path,\n"
    "    in millimetres from the start position;\n"
    "  the estimated duration (h:mm:ss) on this machine at the entered delay,\n"
    "    when no other program competes for the processor: the pacing time,\n"
    "    from one wait measured now at the run's own counts, and the board-call\n"
    "    time;\n"
    "  the feed of each axis moving alone, in mm/s.\n"
    "A long walk shows its progress on standard error.\n"
    "\n"
    "  --svg FILE                 draws the path into FILE, as pathreplay draws it\n"
    "                             (FILE must not be stepcfg2.txt or the answers)\n"
    "  --travel XMIN,XMAX,YMIN,YMAX\n"
    "                             the travel allowed, in mm from the start: tells\n"
    "                             whether the path stays inside, and if not, where\n"
    "                             and when it first leaves\n"
    "  --call-time MICROSECONDS   the time of one board call (default: the\n"
    "                             simulated board's); give the real board's,\n"
    "                             as porttime measures it\n"
    "  --help                     shows this text\n"
    "\n"
    "Exit status: 0 the report was printed; 1 the plotter would refuse the run\n"
    "(its own message on standard output) or a file cannot be written; 2 bad\n"
    "usage.\n";

namespace {

// A finite, non-negative number of microseconds, the whole text.
std::optional<double> parse_call_time(const std::string& text) {
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  if (text.empty() || end != text.c_str() + text.size() || !std::isfinite(value) || value < 0.0) {
    return std::nullopt;
  }
  return value;
}

}  // namespace

parsed_options parse_preview_options(int argc, const char* const* argv) {
  parsed_options parsed;
  preview_options& o = parsed.options;
  bool have_curve = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view word = argv[i];
    if (word == "--help" || word == "-h") {
      o.help = true;
      return parsed;
    }
    if (word == "--svg" || word == "--travel" || word == "--call-time") {
      if (i + 1 == argc) {
        parsed.problem = std::string(word) + " needs a value";
        return parsed;
      }
      const std::string value = argv[++i];
      if (word == "--svg") {
        o.svg = value;
        if (value.empty()) {
          parsed.problem = "--svg needs a file name";
          return parsed;
        }
      } else if (word == "--travel") {
        o.travel = parse_travel_box(value);
        if (!o.travel) {
          parsed.problem = "--travel takes XMIN,XMAX,YMIN,YMAX in mm, each minimum not above "
                           "its maximum, not " + value;
          return parsed;
        }
      } else {
        o.call_time_us = parse_call_time(value);
        if (!o.call_time_us) {
          parsed.problem = "--call-time takes microseconds, 0 or more, not " + value;
          return parsed;
        }
      }
    } else if (word.size() > 1 && word[0] == '-') {
      parsed.problem = "unknown option " + std::string(word);
      return parsed;
    } else if (have_curve) {
      parsed.problem = "one curve at a time";
      return parsed;
    } else if (word == "spiral" || word == "dragon") {
      o.curve = word == "spiral" ? preview_curve::spiral : preview_curve::dragon;
      have_curve = true;
    } else {
      parsed.problem = "unknown curve " + std::string(word) + ": spiral or dragon";
      return parsed;
    }
  }
  if (!have_curve) {
    parsed.problem = "no curve named: spiral or dragon";
  }
  return parsed;
}
