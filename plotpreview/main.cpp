// plotpreview: what a plotter's run would do, and how long it would take on
// this machine, before anything moves. See --help.
//
// The run is the plotter's own, for any figure of the figure table; only
// the run's output differs (preview_run.h). Refusals end with the
// plotters' messages and exit status 1.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <ostream>
#include <sstream>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "duration_estimate.h"
#include "figure_table.h"
#include "machine_config.h"
#include "motion_state.h"
#include "pace_timing.h"
#include "plan_writers.h"
#include "preview_options.h"
#include "preview_report.h"
#include "preview_run.h"
#include "program_output.h"  // pathreplay
#include "run_exit.h"
#include "run_plotter.h"
#include "same_file.h"  // pathreplay
#include "svg_picture.h"
#include "system_files.h"

namespace {

// Each axis's wait is measured for about this long of the processor clock
// (pace_timing.h); both together stay within tens of milliseconds.
constexpr double pace_budget_seconds = 0.015;

constexpr const char* program = "plotpreview";

[[noreturn]] void fail(const std::string& message) { pathreplay::fail(program, message); }

// A file to write (--svg, or one of --plan's) that would spoil a file the
// preview reads or writes: bad usage, as in pathreplay.
void refuse_over_a_file_in_use(const char* option, const char* what, const std::string& svg,
                               const std::vector<std::string>& inputs) {
  const auto refuse_picture = [option](const std::string& name, const std::string& why) {
    std::fprintf(stderr, "%s: %s %s %s\n", program, option, name.c_str(), why.c_str());
    std::exit(2);
  };
  using pathreplay::names_same_file;
  using pathreplay::names_standard_stream;
  using pathreplay::standard_stream;
  if (names_same_file(svg, machine_config_file_name)) {
    refuse_picture(svg, std::string("names the calibration ") + machine_config_file_name +
                            ", an input of the preview");
  }
  for (const std::string& input : inputs) {
    if (names_same_file(svg, input)) {
      refuse_picture(svg, "names " + input + ", an input of the preview");
    }
  }
  if (names_standard_stream(svg, standard_stream::input)) {
    refuse_picture(svg, "names the file the answers are read from");
  }
  if (names_standard_stream(svg, standard_stream::output)) {
    refuse_picture(svg, std::string("names the report's standard output: the ") + what +
                            " and the report would be mixed in one file");
  }
  if (names_standard_stream(svg, standard_stream::error)) {
    refuse_picture(svg, "names standard error, where the walk's progress and the messages go");
  }
}

// The figure's run through the preview's output: the plotter's own road,
// which leaves out what a preview must not do (run_plotter.h).
template <typename Figure>
run_result preview_figure(preview_run& run, const std::vector<std::string>& words) {
  std::vector<const char*> arguments;
  for (const std::string& word : words) {
    arguments.push_back(word.c_str());
  }
  typename Figure::path path;
  return run_plotter<Figure>(run, path, arguments);
}

// The figure of the table with that name, previewed.
run_result preview_named(const preview_options& o, preview_run& run, std::string& program) {
  std::optional<run_result> result;
  figure_table::for_each([&](auto row) {
    using Row = decltype(row);
    if (o.figure == Row::name.figure) {
      program = Row::name.program;
      result = preview_figure<typename Row::type>(run, o.figure_arguments);
    }
  });
  return *result;  // the options name a figure of the table
}

void write_svg(const std::string& name, const preview_run& run, const machine_config& config,
               const char* title) {
  // Refused before the file is made: the plotter would run, but no picture
  // of this path can be drawn.
  const pathreplay::mm_per_step scale = pathreplay::scale_of(config);
  if (const auto fault = pathreplay::picture_fault_of(run.replay().path(), scale)) {
    fail(std::string(machine_config_file_name) + ": " +
         pathreplay::picture_fault_text(*fault, run.replay().path()) + "; run without --svg");
  }
  pathreplay::write_svg(program, name, run.replay().path(), scale, title);
}

// The Y delay a delay would give, as the plotter's set-up scales it; a
// delay the set-up would refuse is refused here too.
std::int32_t compared_delay_y(const machine_config& config, std::int32_t delay) {
  if (check_motion_setup(config, delay) != motion_refusal::none) {
    fail("--compare-delay " + std::to_string(delay) +
         ": the Y delay scaled from it is out of range (-2147483 to 2147483 delay units)");
  }
  return motion_setup(config, delay).delay_y;
}

// Writes a file whole, made or emptied first, or ends with fail.
void write_text_file(const std::string& name, const std::function<void(std::ostream&)>& write) {
  std::ostringstream text;
  write(text);
  const std::string whole = text.str();
  pathreplay::write_output_file(program, name, name, [&whole](std::FILE* file) {
    std::fwrite(whole.data(), 1, whole.size(), file);
  });
}

}  // namespace

int main(int argc, char** argv) {
  keep_standard_streams_open();
  const parsed_options parsed = parse_preview_options(argc, argv);
  if (parsed.options.help) {
    std::fputs(preview_usage_line().c_str(), stdout);
    std::fputs(preview_help_text().c_str(), stdout);
    return 0;
  }
  if (!parsed.problem.empty()) {
    std::fprintf(stderr, "plotpreview: %s\n%s", parsed.problem.c_str(),
                 preview_usage_line().c_str());
    return 2;
  }
  const preview_options& o = parsed.options;
  if (!o.svg.empty()) {
    refuse_over_a_file_in_use("--svg", "picture", o.svg, o.figure_arguments);
  }
  if (!o.plan_prefix.empty()) {
    std::vector<std::string> in_use = o.figure_arguments;
    if (!o.svg.empty()) {
      in_use.push_back(o.svg);
    }
    refuse_over_a_file_in_use("--plan", "plan", o.plan_prefix + ".csv", in_use);
    refuse_over_a_file_in_use("--plan", "plan", o.plan_prefix + ".svg", in_use);
  }
  set_early_end_status(1);

  preview_run run(!o.svg.empty(), o.travel);
  std::string report;
  try {
    std::string program;
    const run_result result = preview_named(o, run, program);
    const machine_config& config = result.config;
    const motion_state& motion = result.motion;

    preview_facts facts;
    facts.config = config;
    facts.delay_x = motion.delay_x;
    facts.delay_y = motion.delay_y;
    const motion_plan* plan = run.plan();
    if (plan == nullptr && (o.compare_delay || !o.plan_prefix.empty())) {
      fail(std::string(o.compare_delay ? "--compare-delay" : "--plan") +
           " needs a run paced by its plan: a G-code program with acceleration_x and "
           "acceleration_y set");
    }
    if (plan != nullptr && o.compare_delay) {
      facts.compare_delay_given = true;
      facts.delay_x = *o.compare_delay;
      facts.delay_y = compared_delay_y(config, *o.compare_delay);
    }
    facts.pace_x = measure_pace(facts.delay_x, pace_budget_seconds);
    facts.pace_y = facts.delay_y == facts.delay_x ? facts.pace_x
                                                    : measure_pace(facts.delay_y, pace_budget_seconds);
    facts.call_time_given = o.call_time_us.has_value();
    facts.seconds_per_call =
        o.call_time_us ? *o.call_time_us * 1e-6 : simulated_board_call_seconds;
    facts.travel = o.travel;
    facts.svg = o.svg;

    facts.plan_prefix = o.plan_prefix;
    if (!o.svg.empty()) {
      write_svg(o.svg, run, config, (program + " preview").c_str());
    }
    if (!o.plan_prefix.empty()) {
      write_text_file(o.plan_prefix + ".csv", [plan](std::ostream& out) { write_plan_csv(out, *plan); });
      write_text_file(o.plan_prefix + ".svg", [plan](std::ostream& out) { write_speed_svg(out, *plan); });
    }
    report = preview_report(facts, run);
  } catch (const std::bad_alloc&) {
    // Only the stretches kept for the picture grow with the path.
    fail("out of memory after " + std::to_string(run.replay().path().stretch_count()) +
         " stretches of the path, which the picture keeps; without --svg the preview "
         "keeps none");
  }
  std::fputs(report.c_str(), stdout);
  pathreplay::finish_standard_output(program, "report");
  return 0;
}
