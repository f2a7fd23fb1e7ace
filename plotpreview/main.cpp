// plotpreview: what a spiralplot or dragonplot run would do, and how long it
// would take on this machine, before anything moves. See --help.
//
// The dialogue, the set-up checks and the walk are the plotters' own; only
// the run's output differs (preview_run.h). Refusals end with the
// plotters' messages and exit status 1.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "dragon_path.h"
#include "duration_estimate.h"
#include "machine_config.h"
#include "motion_state.h"
#include "pace_timing.h"
#include "preview_options.h"
#include "preview_report.h"
#include "preview_run.h"
#include "run_exit.h"
#include "run_plotter.h"
#include "same_file.h"  // pathreplay
#include "spiral_path.h"
#include "svg_picture.h"

namespace {

// Each axis's wait is measured for about this long of the processor clock
// (pace_timing.h); both together stay within tens of milliseconds.
constexpr double pace_budget_seconds = 0.015;

[[noreturn]] void fail(const std::string& message) {
  std::fflush(stdout);
  std::fprintf(stderr, "plotpreview: %s\n", message.c_str());
  std::exit(1);
}

// A name that leads to the file behind standard input, where the platform
// has one; empty otherwise.
std::string standard_input_name() {
#if defined(_WIN32)
  return {};
#else
  return "/dev/stdin";
#endif
}

void refuse_svg_over_an_input(const std::string& svg) {
  using pathreplay::names_same_file;
  if (names_same_file(svg, machine_config_file_name)) {
    fail("--svg " + svg + " names the calibration " + machine_config_file_name +
         ", an input of the preview");
  }
  const std::string in = standard_input_name();
  if (!in.empty() && names_same_file(svg, in)) {
    fail("--svg " + svg + " names the file the answers are read from");
  }
}

// The plotters' curves with the preview's output in place of the board.
curve_plotter spiral_preview(spiral_path& spiral, preview_run& run) {
  return {
      [&spiral] { return spiral_dialogue(spiral.params); },
      [&spiral](const motion_state& motion) { spiral_curve_setup(spiral, motion); },
      [&spiral, &run](motion_state& motion) {
        run.expect_segments(spiral.state.segments_total);
        spiral_walk_through(run, spiral.params, spiral.state, motion);
      },
      {},
  };
}

curve_plotter dragon_preview(dragon_path& dragon, preview_run& run) {
  return {
      [&dragon] { return dragon_dialogue(dragon.params); },
      [&dragon](const motion_state& motion) { dragon_curve_setup(dragon, motion); },
      [&dragon, &run](motion_state& motion) {
        run.expect_segments(dragon.state.segment_count - 1.0);
        dragon_walk_through(run, dragon.state, motion);
      },
      {},
  };
}

// The plotter's road up to its confirmation, with the curve's own steps
// (dialogue, calibration echo, set-up and its checks), then the walk
// through the preview's output.
motion_state walk_curve(const machine_config& config, const curve_plotter& curve) {
  const std::int32_t delay = curve.curve_dialogue();
  echo_machine_config(config);
  motion_state motion = motion_setup(config, delay);
  curve.curve_setup(motion);
  curve.curve_walk(motion);
  return motion;
}

void write_svg(const std::string& name, const preview_run& run, const machine_config& config,
               const char* title) {
  // Refused before the file is made: the plotter would run, but no picture
  // of this path can be drawn.
  const pathreplay::mm_per_step scale{axis_mm_per_step(config.x), axis_mm_per_step(config.y)};
  if (const auto fault = pathreplay::picture_fault_of(run.replay().path(), scale)) {
    fail(std::string(machine_config_file_name) + ": " +
         pathreplay::picture_fault_text(*fault, run.replay().path()) + "; run without --svg");
  }
  std::FILE* file = std::fopen(name.c_str(), "wb");
  if (file == nullptr) {
    fail("cannot write the picture " + name + ": " + std::strerror(errno));
  }
  try {
    pathreplay::write_picture(run.replay().path(), scale, title, [&](std::string_view text) {
      std::fwrite(text.data(), 1, text.size(), file);
    });
  } catch (const std::bad_alloc&) {
    std::fclose(file);
    std::remove(name.c_str());  // no half picture
    throw;
  }
  const bool written = std::fflush(file) == 0 && std::ferror(file) == 0;
  const int error = errno;
  if (std::fclose(file) != 0 || !written) {
    fail("cannot write the picture " + name + ": " + std::strerror(written ? errno : error));
  }
}

}  // namespace

int main(int argc, char** argv) {
  const parsed_options parsed = parse_preview_options(argc, argv);
  if (parsed.options.help) {
    std::fputs(preview_usage_line, stdout);
    std::fputs(preview_help_text, stdout);
    return 0;
  }
  if (!parsed.problem.empty()) {
    std::fprintf(stderr, "plotpreview: %s\n%s", parsed.problem.c_str(), preview_usage_line);
    return 2;
  }
  const preview_options& o = parsed.options;
  if (!o.svg.empty()) {
    refuse_svg_over_an_input(o.svg);
  }
  set_early_end_status(1);

  const loaded_machine_config loaded = load_machine_config();
  const machine_config& config = loaded.config;
  step_range travel_x;
  step_range travel_y;
  if (o.travel) {
    travel_x = steps_within(o.travel->x_min, o.travel->x_max, config.x);
    travel_y = steps_within(o.travel->y_min, o.travel->y_max, config.y);
  }
  preview_run run(config, !o.svg.empty(), o.travel ? &travel_x : nullptr,
                  o.travel ? &travel_y : nullptr);

  std::string report;
  try {
    spiral_path spiral;
    dragon_path dragon;
    const motion_state motion =
        walk_curve(config, o.curve == preview_curve::spiral ? spiral_preview(spiral, run)
                                                           : dragon_preview(dragon, run));
    run.finish();
    close_machine_config(loaded.file);

    preview_facts facts;
    facts.config = config;
    facts.delay_x = motion.delay_x;
    facts.delay_y = motion.delay_y;
    facts.pace_x = measure_pace(motion.delay_x, pace_budget_seconds);
    facts.pace_y = motion.delay_y == motion.delay_x ? facts.pace_x
                                                    : measure_pace(motion.delay_y, pace_budget_seconds);
    facts.call_time_given = o.call_time_us.has_value();
    facts.seconds_per_call =
        o.call_time_us ? *o.call_time_us * 1e-6 : simulated_board_call_seconds;
    facts.travel = o.travel;
    facts.svg = o.svg;

    if (!o.svg.empty()) {
      write_svg(o.svg, run, config,
                o.curve == preview_curve::spiral ? "spiralplot preview" : "dragonplot preview");
    }
    report = preview_report(facts, run);
  } catch (const std::bad_alloc&) {
    // Only the stretches kept for the picture grow with the path.
    fail("out of memory after " + std::to_string(run.replay().path().stretch_count()) +
         " stretches of the path, which the picture keeps; without --svg the preview "
         "keeps none");
  }
  std::fputs(report.c_str(), stdout);
  std::fflush(stdout);
  return std::ferror(stdout) != 0 ? 1 : 0;
}
