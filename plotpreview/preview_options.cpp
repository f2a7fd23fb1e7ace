// The preview's command line read through CLI11.
#include "preview_options.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "command_line.h"
#include "figure_table.h"
#include "pacing_delay.h"

// Turns the command line into a preview_options and writes the usage and help texts. The words are
// split before CLI11 reads them: the preview's own options with their values and the figure's name
// go to the parser, while the words after a figure that takes arguments are set aside and joined
// to the result after the parse. The figure table decides which figures exist and which take
// arguments, both for the help and for the checks. Bad usage comes back as text in the problem
// field, and the figure is checked last.
std::string preview_usage_line() {
  return "Usage: plotpreview [--svg FILE] [--travel XMIN,XMAX,YMIN,YMAX] "
         "[--call-time MICROSECONDS] [--compare-delay UNITS] [--plan PREFIX] FIGURE "
         "[ARGUMENTS]\n";
}

std::string preview_help_text() {
  std::string text =
      "\n"
      "Shows what a plotter's run would do, before anything moves. Reads\n"
      "stepcfg2.txt in the current folder and asks the figure's questions exactly\n"
      "as the plotter does, up to but not including the confirmation (an answers\n"
      "file made for the plotter works unchanged), then walks the figure with the\n"
      "plotter's own run, counting the waits instead of performing them and\n"
      "writing nothing to the board. FIGURE and its ARGUMENTS, as the plotter\n"
      "takes them:\n"
      "\n";
  for (const figure_name& name : table_figure_names()) {
    std::string usage = std::string(name.figure) + (*name.arguments != '\0' ? " " : "") +
                        name.arguments;
    // Pads the usage to a column of 27 characters, or to one more than its own length when it is
    // longer, so that at least one space precedes the description: 12 characters become 27, 30
    // become 31.
    usage.resize(std::max<std::size_t>(usage.size() + 1, 27), ' ');
    text += "  " + usage + name.what + ", as " + name.program + " draws it\n";
  }
  text +=
      "\n"
      "It prints:\n"
      "\n"
      "  the pulses per axis and direction, and the board calls of the whole run;\n"
      "  the segments, the path length, the end point and the extent of the path,\n"
      "    in millimetres from the start position; with a tool lift, the length\n"
      "    drawn and the length travelled apart;\n"
      "  the estimated duration (h:mm:ss) on this machine at the entered delay,\n"
      "    when no other program competes for the processor: the pacing time,\n"
      "    from one wait measured now at the run's own counts, the board-call\n"
      "    time, the program's dwells and the lift's settle waits;\n"
      "  the feed of each axis moving alone, in mm/s;\n"
      "  for a G-code run planned by its accelerations, the plan's duration,\n"
      "    exact and the same on every machine (dwells and lift settles\n"
      "    included), and with --compare-delay the estimate paced by a delay.\n"
      "A long walk shows its progress on standard error. gcode takes gcodeplot's\n"
      "options too: its table settings, --optional-stop, --from-line N, and\n"
      "--resume [RECORD] in place of FILE, for the rest of a stopped drawing\n"
      "(its millimetres then from the point of resumption).\n"
      "\n"
      "  --svg FILE                 draws the path into FILE, as pathreplay draws it;\n"
      "                             never stepcfg2.txt, the answers nor standard\n"
      "                             output or error, under any name\n"
      "  --travel XMIN,XMAX,YMIN,YMAX\n"
      "                             the travel allowed, in mm from the start: tells\n"
      "                             whether the path stays inside, and if not, where\n"
      "                             and when it first leaves\n"
      "  --call-time MICROSECONDS   the time of one board call, 0 to 1000000 (one\n"
      "                             second; default: the simulated board's); give\n"
      "                             the real board's, as porttime measures it\n"
      "  --compare-delay UNITS      a G-code run planned by its accelerations asks\n"
      "                             no delay: how long the same run would take paced\n"
      "                             by this delay instead (0 to 2147483)\n"
      "  --plan PREFIX              writes a planned run's plan: PREFIX.csv, a row\n"
      "                             per move (line, length, entry, cruise and exit\n"
      "                             speed, start, duration), and PREFIX.svg, its\n"
      "                             speed over time; never over an input or a\n"
      "                             standard stream\n"
      "  --help                     shows this text\n"
      "\n"
      "Exit status: 0 the report was printed; 1 the plotter would refuse the run\n"
      "(its own message on standard output) or a file cannot be written; 2 bad\n"
      "usage (--svg naming an input or standard output among it).\n";
  return text;
}

namespace {

// A number of microseconds from 0 to longest_call_time_us, the whole text;
// -0 is 0.
std::optional<double> parse_call_time(const std::string& text) {
  char* end = nullptr;
  const double value = std::strtod(text.c_str(), &end);
  // strtod leaves end at the start of an empty text, which is also its end, so emptiness needs a
  // test of its own. The negated comparison also refuses NaN, for which value < 0.0 would be
  // false; infinity fails the upper bound.
  if (text.empty() || end != text.c_str() + text.size() || !(value >= 0.0) ||
      value > longest_call_time_us) {
    return std::nullopt;
  }
  // Adding positive zero turns -0.0 into 0.0 and changes no other value.
  return value + 0.0;
}

// Whether a figure takes arguments: its plotter's options (a G-code
// program's table settings) are then its own too, and the plotter's
// reading of them checks them.
bool takes_arguments(const std::string& figure) {
  for (const figure_name& name : table_figure_names()) {
    if (figure == name.figure) {
      return *name.arguments != '\0';
    }
  }
  // An unknown figure counts as taking no arguments: its further words go to the parser, and
  // figure_problem then reports the name.
  return false;
}

// A lone "-" is an ordinary word, but a negative number such as -5 counts as an option here.
bool is_option(std::string_view word) { return word.size() > 1 && word[0] == '-'; }

// The figure named, with as many arguments as it takes; empty when so.
std::string figure_problem(const preview_options& o) {
  // Grows with each entry passed, so the list is complete only when no entry matched, which is the
  // one case that prints it.
  std::string names;
  for (const figure_name& name : table_figure_names()) {
    names += (names.empty() ? "" : ", ") + std::string(name.figure);
    if (o.figure != name.figure) {
      continue;
    }
    const bool takes_file = *name.arguments != '\0';
    // With options among them, the figure's own reading checks its words.
    const bool options = std::any_of(o.figure_arguments.begin(), o.figure_arguments.end(),
                                     [](const std::string& word) { return is_option(word); });
    const std::size_t count = o.figure_arguments.size();
    if (takes_file ? (count == 1 || (options && count > 1)) : count == 0) {
      return {};
    }
    // front() needs a word to be there: a figure without arguments gets this far only when its
    // count is not 0.
    return takes_file ? o.figure + " takes one " + name.arguments
                      : o.figure + " takes no arguments, not " + o.figure_arguments.front();
  }
  return (o.figure.empty() ? "no figure named" : "unknown figure " + o.figure) + ": " + names;
}

// A delay in units, as the plotters' prompt takes it, 0 or more.
std::optional<std::int32_t> parse_delay(const std::string& text) {
  char* end = nullptr;
  const long value = std::strtol(text.c_str(), &end, 10);
  // A number too large for a long comes back from strtol as the nearest limit of the type, so the
  // range test refuses it too.
  if (text.empty() || end != text.c_str() + text.size() || value < 0 || value > max_delay_units) {
    return std::nullopt;
  }
  return static_cast<std::int32_t>(value);
}

}  // namespace

// Fills the options even when the command line is bad; the caller must look at help and problem
// before using them.
parsed_options parse_preview_options(int argc, const char* const* argv) {
  parsed_options parsed;
  preview_options& o = parsed.options;
  std::optional<std::string> svg;
  CLI::App app;
  set_family_rules(app);
  add_checked_option(app, "--svg", svg, {file_name_text}, "a file name");
  add_checked_option(app, "--travel", o.travel, {parse_travel_box},
                     "XMIN,XMAX,YMIN,YMAX in mm, each minimum not above its maximum");
  add_checked_option(app, "--call-time", o.call_time_us, {parse_call_time},
                     "microseconds, 0 to 1000000");
  add_checked_option(app, "--compare-delay", o.compare_delay, {parse_delay},
                     "delay units, 0 to 2147483");
  std::optional<std::string> plan;
  add_checked_option(app, "--plan", plan, {file_name_text}, "a file name prefix");
  // Options may stand before, between or after the figure and its words.
  app.add_option("figure", o.figure);
  // Receives the words left to the parser after the figure, such as those given to a figure that
  // takes none, so that figure_problem can name the first of them.
  app.add_option("arguments", o.figure_arguments);

  // A figure that takes arguments reads its plotter's options too (a G-code
  // program's table settings): after its name, every word that is not one
  // of the preview's own options, with its value, is the figure's.
  std::vector<const char*> preview_words{argc > 0 ? argv[0] : "plotpreview"};
  // Kept from the parser, which has no entry for the figure's own options.
  std::vector<std::string> figure_words;
  std::string figure;
  for (int i = 1; i < argc; ++i) {
    const std::string_view word = argv[i];
    const bool own = word == "--svg" || word == "--travel" || word == "--call-time" ||
                     word == "--compare-delay" || word == "--plan";
    const bool own_with_value = word.starts_with("--svg=") || word.starts_with("--travel=") ||
                                word.starts_with("--call-time=") ||
                                word.starts_with("--compare-delay=") || word.starts_with("--plan=");
    if (own || own_with_value || word == "--help" || word == "-h") {
      preview_words.push_back(argv[i]);
      // The next word is the value whatever it looks like, so "--travel -5,5,-5,5" keeps its value
      // although it begins with a dash. An option that ends the line goes alone, and the parser
      // finds the value missing.
      if (own && i + 1 < argc) {
        preview_words.push_back(argv[++i]);
      }
    } else if (figure.empty() && !is_option(word)) {
      figure = word;
      preview_words.push_back(argv[i]);
    } else if (!figure.empty() && takes_arguments(figure)) {
      figure_words.emplace_back(word);
    } else {
      // Options not known here that stand before the figure, and words after a figure without
      // arguments, are left for the parser to judge.
      preview_words.push_back(argv[i]);
    }
  }

  const command_line_outcome outcome =
      parse_command_line(app, static_cast<int>(preview_words.size()), preview_words.data());
  o.help = outcome.help;
  o.svg = svg.value_or("");
  o.plan_prefix = plan.value_or("");
  // Joined only now, because the parse writes to this same vector.
  o.figure_arguments.insert(o.figure_arguments.end(), figure_words.begin(), figure_words.end());
  parsed.problem = outcome.problem;
  // Asking for help needs no figure, and a problem the parser found is not replaced by a later
  // one.
  if (!o.help && parsed.problem.empty()) {
    parsed.problem = figure_problem(o);
  }
  return parsed;
}
