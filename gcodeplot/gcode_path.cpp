// The G-code figure's steps around its walk: reading, dialogue, the step
// range, progress and closing lines.
#include "gcode_path.h"

#include <algorithm>
#include <charconv>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>


#include "command_line.h"
#include "console_input.h"
#include "delay_prompt.h"
#include "axis_scale.h"
#include "gcode_plan.h"
#include "gcode_reader.h"
#include "gcode_resume.h"
#include "pacing_delay.h"
#include "run_exit.h"
#include "settings_options.h"
#include "stop_request.h"

// Takes one gcode_path from the command line to the closing line, each step filling what later
// ones read. The arguments step reads the program, or the record of a stopped run, and the
// calibration step plans the run when the settings ask for it. The plan must come before the
// dialogue, which prints its duration and settles the delay. The set-up then checks the step range
// and places the walk, which calls back for program stops. Most refusals print their reason and
// end the program at once, so the steps that follow need not check for them.
const char* const gcodeplot_usage_line =
    "Usage: gcodeplot [--record RECORD] [--from-line N] FILE\n"
    "       gcodeplot --resume [RECORD]\n";

const char* const gcodeplot_help_text =
    "\n"
    "Moves the tool along a G-code program on the stepper table, with exact\n"
    "stepping: after each move the tool stands on the move's end point,\n"
    "rounded to the nearest whole step. The whole FILE is read and checked\n"
    "before the drivers are switched on; a line it refuses is named as\n"
    "FILE:LINE: on standard error. Then, as spiralplot and dragonplot do, it\n"
    "reads stepcfg2.txt in the current folder, shows a summary of the\n"
    "program, asks for the stepper motor delay and for confirmation, and\n"
    "moves, printing progress lines. The tool's position at the start is the\n"
    "program's origin.\n"
    "\n"
    "Read: G0 G1 G2 G3 (I,J or R) G4 P G17 G20 G21 G90 G91 G92 G93 G94 F M2\n"
    "M30, the state codes G40 G43 G49 G53 G54 G61 G64 G80 G91.1, comments, N,\n"
    "% and a program number (O) on the first line. G28 and G30 return to the\n"
    "start (the table has no homing; with X or Y, those axes through the\n"
    "point given); with Z alone they, and G53, move nothing. M0 pauses the\n"
    "run until Enter is pressed; M1 too with --optional-stop, else it is\n"
    "skipped. Ignored and counted: Z S T H K M3 M4 M5 M6 M7 M8 M9 M300\n"
    "(no Z axis, spindle, coolant or tool changer), but for the words of the\n"
    "lift rule on a table with a tool lift; and F, unless the run is planned.\n"
    "\n"
    "Planned speed (acceleration_x and acceleration_y both set): no delay is\n"
    "asked; each move runs at its feed (F in mm/min, in/min after G20, modal;\n"
    "G93 inverse time, F moves per minute on every G1 G2 G3 line; G0 at\n"
    "rapid_speed; feed without F), accelerating and decelerating within the\n"
    "axes' limits, corners as fast as junction_deviation allows, at rest at\n"
    "the start and end, at dwells, lift changes and program stops. The pulses\n"
    "are those of the delay's run; only their times differ. The summary gives\n"
    "the plan's duration, the end the planned and the actual duration.\n"
    "\n"
    "Tool lift (lift = true, or --lift): line 7 high lowers the tool. A rapid\n"
    "move (G0) always travels with the tool up; otherwise the program is\n"
    "read by the first of these rules that fits it: Z, when Z goes both\n"
    "above 0 (up) and to 0 or below (down); M300 S30 down, M300 S50 up;\n"
    "M3 or M4 down, M5 or S0 up; else G1, G2 and G3 draw. After each change\n"
    "the run waits lift_down_settle or lift_up_settle before moving on. The\n"
    "tool is up before the first move, at each program stop and at the end.\n"
    "Without a lift, rapid moves draw too. plotpreview gcode FILE shows the\n"
    "run first.\n"
    "\n"
    "Stopping: Ctrl-C (SIGTERM, SIGHUP; on Windows Ctrl-Break or closing the\n"
    "console too) stops the run after the pulse under way (a planned run\n"
    "first brakes to rest along its path): the tool is lifted where the\n"
    "table has a lift, the drivers stay on, and the resume record is\n"
    "written; a planned resumption starts again from rest. A second Ctrl-C\n"
    "ends the program at once. The record is kept current while the run\n"
    "moves, so that after a kill or a crash --resume goes on too (saying so\n"
    "where one step may be repeated).\n"
    "\n"
    "Options:\n"
    "  --optional-stop   optional stops (M1) pause the run as M0 does\n"
    "  --record RECORD   the resume record (default gcodeplot.resume in the\n"
    "                    current folder; its pulse slots in RECORD.pulse);\n"
    "                    a file under either name that is not a run's own\n"
    "                    is never replaced: the run is refused\n"
    "  --resume [RECORD] goes on with the run the record stopped, exactly where\n"
    "                    it stopped; refused, the port untouched, when the\n"
    "                    program, stepcfg2.txt or the settings differ\n"
    "  --from-line N     the lines before N set state only; the tool travels\n"
    "                    from the origin to where line N starts (up, with a\n"
    "                    lift) and the run goes on from line N\n"
    "  -h, --help        this text\n"
    "\n"
    "Exit status: 0 the run was made; 1 the program, the calibration, the\n"
    "record's place, an answer or a resumption was refused, or the run was not\n"
    "confirmed; 2 bad usage; 3 the input ended at a program stop (M0, M1): the\n"
    "run stopped there, the drivers on; 4 the operator stopped the run (Ctrl-C):\n"
    "the drivers on, the record written, --resume goes on.\n";

namespace {

// A whole-step position in millimetres; 0 on an axis of 0 steps per
// millimetre, which never moves.
double mm_of(double steps, double k) { return k != 0.0 ? steps / k : 0.0; }

// The farther of two positions from the start, in steps.
double farther(double a, double b) { return std::fabs(a) >= std::fabs(b) ? a : b; }

// The position of box's corners farthest along either axis, in steps.
double farthest_steps(const mm_box& box, double kx, double ky) {
  // The sign is kept, so that a refusal can tell which way the move goes too far: a box from -500
  // to 300 steps on X and 0 to 200 on Y gives -500.
  return farther(farther(box.min_x * kx, box.max_x * kx), farther(box.min_y * ky, box.max_y * ky));
}

}  // namespace

gcode_step_refusal check_gcode_steps(const gcode_program& program, double kx, double ky) {
  double x = 0.0;
  double y = 0.0;
  for (const gcode_move& move : program.moves) {
    // For a straight move the end point is enough: its start was checked as the end of the move
    // before, and a line between two points within the range stays within it.
    mm_box box{move.x, move.y, move.x, move.y};
    if (is_arc(move.kind)) {
      // An arc can reach beyond both its ends. A G2 from (0, 0) to (10, 0) about (5, 0) sweeps
      // from pi down to 0 and passes pi / 2, so its box goes up to y = 5 although both ends lie at
      // y = 0.
      box = arc_box(arc_of(x, y, move));
    }
    const double steps = farthest_steps(box, kx, ky);
    if (!within_step_range(steps, max_exact_steps)) {
      return {move.line, steps};
    }
    // The end becomes the next move's start, which arc_of needs for the start radius and angle.
    x = move.x;
    y = move.y;
  }
  return {};
}

namespace {

// A program line number: a whole number from 1.
std::optional<std::int32_t> line_number_text(const std::string& text) {
  std::int32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Each condition refuses something else: the error an empty text or a number too large for 32
  // bits, the end pointer trailing characters as in "12a", and the last one 0 and negative
  // numbers, which from_chars reads without complaint.
  if (error != std::errc{} || end != text.data() + text.size() || value < 1) {
    return std::nullopt;
  }
  return value;
}

// Exits with 2 by itself, apart from the early end status of 1 that gcode_arguments sets first.
// Callers rely on its not returning and go on without a return of their own.
[[noreturn]] void bad_usage(const std::string& why) {
  std::fprintf(stderr, "gcodeplot: %s\n%s", why.c_str(), gcodeplot_usage_line);
  std::exit(2);
}

}  // namespace

// Parses the words first and settles usage errors, then reads the settings, then the program or
// the record, and last makes the checks that need both. When it returns, the path holds a program
// that may be run, and the record's name and the starting line are fixed.
void gcode_arguments(gcode_path& path, figure_arguments arguments) {
  set_early_end_status(1);  // a refused or unconfirmed run is not a success
  CLI::App options;
  set_family_rules(options);
  std::string file;
  gcode_resumption& resumption = path.resumption;
  options.add_flag("--optional-stop", path.optional_stops);
  std::string resume_record_path;
  // The value may be left out, and giving the option twice is a usage error instead of the last
  // one winning.
  const CLI::Option* resume = options.add_option("--resume", resume_record_path)
                                  ->expected(0, 1)
                                  ->multi_option_policy(CLI::MultiOptionPolicy::Throw);
  std::optional<std::string> record_path;
  add_checked_option(options, "--record", record_path, {file_name_text}, "a file name");
  std::optional<std::int32_t> from_line;
  add_checked_option(options, "--from-line", from_line, {line_number_text}, "a line number from 1");
  options.add_option("FILE", file);
  settings_options settings;
  add_settings_options(options, settings);
  std::vector<const char*> words{""};  // in place of the program name, which CLI11 skips
  words.insert(words.end(), arguments.begin(), arguments.end());
  const command_line_outcome outcome =
      parse_command_line(options, static_cast<int>(words.size()), words.data());
  // Help comes before the checks below, so that it is given without a FILE.
  if (outcome.help) {
    std::fputs(gcodeplot_usage_line, stdout);
    std::fputs(gcodeplot_help_text, stdout);
    std::fputs(("\n" + settings_help()).c_str(), stdout);
    std::exit(0);
  }
  if (!outcome.problem.empty()) {
    bad_usage(outcome.problem);
  }
  // A bare --resume leaves resume_record_path empty, so the option itself is asked whether it was
  // given.
  resumption.resuming = resume->count() > 0;
  if (resumption.resuming && (!file.empty() || record_path || from_line)) {
    bad_usage("--resume takes the program, its record and its start from the record: "
              "no FILE, --record or --from-line");
  }
  // FILE is not marked as required in the parser, because a resumption runs without it; its
  // absence is found here.
  if (!resumption.resuming && file.empty()) {
    bad_usage("no program named");
  }
  // The name after --resume comes first, then --record, which can only belong to a fresh run at
  // this point; with neither, record_path keeps its default.
  if (resumption.resuming && !resume_record_path.empty()) {
    resumption.record_path = resume_record_path;
  } else if (record_path) {
    resumption.record_path = *record_path;
  }
  // 0 stands for "not given"; it cannot clash with an answer, since line_number_text takes numbers
  // from 1.
  resumption.from_line = from_line.value_or(0);
  const settings_reading in_force = settings_in_force(settings);
  if (!in_force.problem.empty()) {
    // Standard output is flushed before each message on standard error, so that the two keep their
    // order when they go to the same place.
    std::fflush(stdout);
    std::fprintf(stderr, "%s\n", in_force.problem.c_str());
    std::exit(1);
  }
  if (resumption.resuming) {
    prepare_resumption(path, in_force.settings);
  } else {
    path.settings = in_force.settings;
    gcode_prepare(path, file.c_str());
    // This works on path.program, so it has to follow gcode_prepare; an empty problem means that
    // the line was accepted.
    if (resumption.from_line > 0) {
      const std::string problem = start_from_line(path.program, resumption.from_line);
      if (!problem.empty()) {
        std::fflush(stdout);
        std::fprintf(stderr, "%s\n", problem.c_str());
        std::exit(1);
      }
    }
  }
  // Asked for fresh runs and resumptions alike, and before the dialogue, so that the operator does
  // not answer questions for a run whose record has no usable place.
  const std::string place_problem =
      record_place_problem(resumption.record_path, resumption.resuming);
  if (!place_problem.empty()) {
    std::fflush(stdout);
    std::fprintf(stderr, "%s\n", place_problem.c_str());
    std::exit(1);
  }
  if (plans_the_run(path.settings)) {
    // The feed is read only for a plan: an F the delay ignores refuses nothing.
    const std::string fault = gcode_feed_fault(path.program);
    if (!fault.empty()) {
      std::fflush(stdout);
      std::fprintf(stderr, "%s:%s\n", path.file_name.c_str(), fault.c_str());
      std::exit(1);
    }
  }
  // Put together last, when the record's name is settled. An interrupted resumption still has its
  // record to go on from, so its message names the command; a fresh run has made no move yet, and
  // its message says how to switch the drivers off.
  const std::string stopped = "\n\nStopped before anything moved; the motor drivers are on";
  set_interrupted_end(gcode_interrupted_status,
                      resumption.resuming ? stopped + ". The record " + resumption.record_path +
                                                " is kept: gcodeplot --resume " +
                                                resumption.record_path + " goes on.\n\n"
                                          : stopped + " (portreset switches them off).\n\n");
}

// Returns only with a program that was read without error; otherwise it prints the reader's
// message, which already begins with the file's name, and exits with 1.
void gcode_prepare(gcode_path& path, const char* file_name) {
  gcode_reading reading = read_gcode_file(file_name);
  if (!reading.error.empty()) {
    std::fflush(stdout);
    std::fprintf(stderr, "%s\n", reading.error.c_str());
    std::exit(1);
  }
  path.file_name = file_name;
  path.program = std::move(reading.program);
  // The digest covers the whole file, also the bytes after an end code that the reader no longer
  // takes, so a change there alters it too.
  path.digest = reading.digest;
}

namespace {

// The words that mean nothing on this table: with a lift, the words of the
// program's lift rule mean something.
// A planned run reads F.
void print_ignored_words(const gcode_summary& summary, bool lift, bool planned) {
  std::fputs("Ignored words:       ", stdout);
  // Serves as a flag as well: it stays empty until a word is printed, and the lines after the loop
  // use that to choose between "none" and the explanation.
  const char* separator = "";
  for (int k = 0; k < static_cast<int>(ignored_word::count); ++k) {
    const auto word = static_cast<ignored_word>(k);
    // With Z counted 3 times and F 12 times on a table without a lift, a run paced by a delay
    // lists both, and a planned run lists Z alone.
    if (summary.ignored[k] > 0 && !(lift && means_the_lift(word, summary.lift)) &&
        !(planned && word == ignored_word::F)) {
      std::printf("%s%s %" PRId64, separator, ignored_word_names[k], summary.ignored[k]);
      separator = ", ";
    }
  }
  std::puts(*separator == '\0' ? "none" : "");
  if (*separator != '\0') {
    std::fputs(planned ? "  (the table has no Z axis, spindle, coolant or tool changer)\n"
                       : "  (the table has no Z axis, spindle, coolant or tool changer,\n"
                         "   and its speed is the delay below)\n",
               stdout);
  }
}

// The plan's duration, and a warning when the board cannot give what the
// limits ask.
void print_plan_summary(const gcode_path& path) {
  // Read without a check: gcode_dialogue calls this only when path.plan holds a plan.
  const motion_plan& plan = *path.plan;
  std::printf("Planned duration:    %.3f s (dwells and lift settles included)\n", plan.duration_s);
  if (plan.moves_slowed_by_board > 0) {
    std::printf("Warning: %" PRId64 " moves ask for pulses closer than the board's call time\n"
                "  allows (board_call_time %s us): they run slower than the limits.\n",
                plan.moves_slowed_by_board, exact_number_text(path.settings.board_call_time).c_str());
  }
}

// The switch has no default, so that a compiler can warn when a new rule is not listed; the return
// after it serves lift_rule::moves and keeps the function defined for other values.
const char* lift_rule_text(lift_rule rule) {
  switch (rule) {
    case lift_rule::z: return "by Z: above 0 up, at or below 0 down";
    case lift_rule::m300: return "by M300: S30 down, S50 up";
    case lift_rule::spindle: return "by M3/M5: M3 or M4 down, M5 or S0 up";
    case lift_rule::moves: break;
  }
  return "by the moves: G0 up, G1 G2 G3 down";
}

void print_lift_summary(const gcode_path& path) {
  const gcode_summary& summary = path.program.summary;
  if (!path.settings.lift) {
    std::fputs("The table has no tool lift: rapid moves (G0) draw like G1.\n", stdout);
    return;
  }
  // Measured only for a table with a lift; without one G0 draws too, and strokes and travel could
  // not be told apart.
  const lift_figures figures = measure_lifts(path.program);
  std::printf("Tool lift:           read %s (G0 always up)\n", lift_rule_text(summary.lift));
  std::printf("Strokes:             %6" PRId64 " (%" PRId64 " lifts)\n", figures.strokes,
              figures.lifts);
  std::printf("Drawn:               %.1f mm\n", figures.drawn_mm);
  std::printf("Travel:              %.1f mm\n", figures.travel_mm);
  std::printf("Settle waits:        %.3f s down, %.3f s up\n", path.settings.lift_down_settle,
              path.settings.lift_up_settle);
}

// A dwell this long was most likely written in milliseconds, for a
// controller that reads G4 P so.
constexpr double dwell_worth_a_warning = 10.0;

// G4 P500 meant as half a second would wait 500 s here and is warned of; G4 P5 passes in silence.
// The line named is that of the longest dwell, though others may be as doubtful.
void print_dwell_warning(const gcode_summary& summary) {
  if (summary.longest_dwell < dwell_worth_a_warning) {
    return;
  }
  std::printf("Warning: the dwell at line %d waits %.3f s. G4 P is read in seconds here;\n"
              "  if the program was written for a controller that reads it in milliseconds,\n"
              "  change its dwells (a lift's waits are the settings lift_down_settle and\n"
              "  lift_up_settle).\n",
              summary.longest_dwell_line, summary.longest_dwell);
}

}  // namespace

// Settles the delay, keeps it in path.delay and returns it. A resumption asks for no delay here, a
// planned run has none, and a fresh run without a plan asks after the summary, so that the
// operator knows the program before choosing.
std::int32_t gcode_dialogue(gcode_path& path) {
  if (path.resumption.resuming) {
    print_resumption(path);
    // The stopped run's delay is taken up, so that the rest is drawn at the same pace as the part
    // already made.
    path.delay = path.resumption.record.delay;
    if (plans_the_run(path.settings)) {
      std::fputs("\n\nStepper motor delay: none, the run is paced by its plan\n\n", stdout);
    } else {
      std::fputs("\n\n", stdout);
      echo_stepper_delay(path.delay);
    }
    return path.delay;
  }
  const gcode_summary& summary = path.program.summary;
  std::fputs("\nG-code Program\n", stdout);
  std::fputs("--------------\n\n", stdout);
  std::printf("Program:             %s\n", path.file_name.c_str());
  if (!summary.program_number.empty()) {
    std::printf("Program number:      %s\n", summary.program_number.c_str());
  }
  std::printf("Lines read:          %6d%s\n", summary.lines,
              summary.ended_by_code ? " (ended by M2 or M30)" : "");
  std::printf("Straight moves:      %6" PRId64 " (%" PRId64 " rapid)\n", summary.straight,
              summary.rapid);
  std::printf("Arcs:                %6" PRId64 "\n", summary.arcs);
  std::printf("Dwells:              %6" PRId64 " (%.3f s)\n", summary.dwells, summary.dwell_seconds);
  std::printf("State codes:         %6" PRId64 " accepted\n", summary.state_codes);
  if (summary.returns > 0) {
    std::printf("Returns (G28, G30):  %6" PRId64 " (to the start, the table's only reference)\n",
                summary.returns);
  }
  if (summary.stops + summary.optional_stops > 0) {
    std::printf("Program stops:       %6" PRId64 " M0, %" PRId64 " M1 (%s)\n", summary.stops,
                summary.optional_stops,
                path.optional_stops ? "M1 pauses too" : "M1 skipped without --optional-stop");
  }
  print_ignored_words(summary, path.settings.lift, plans_the_run(path.settings));
  print_dwell_warning(summary);
  print_lift_summary(path);
  if (path.resumption.from_line > 0) {
    print_from_line(path);
  }
  if (plans_the_run(path.settings)) {
    // The plan can be missing although the settings ask for one: gcode_calibration_read leaves it
    // out when the calibration or the step range is refused, and the set-up reports that later.
    if (path.plan) {
      print_plan_summary(path);
    }
    std::fputs("\n\nStepper motor delay: none, the run is paced by its plan\n\n", stdout);
    // A planned run still has to return a delay; 0 is the value gcode_calibration_read checked the
    // motion set-up with.
    path.delay = 0;
    return path.delay;
  }

  path.delay = ask_stepper_delay();
  std::fputs("\n\n", stdout);
  echo_stepper_delay(path.delay);
  return path.delay;
}

// Makes the plan as soon as the scales are known. It returns without one, and without a message,
// where a later step will refuse the run anyway, so that a fault is reported once and in the same
// words with or without a plan.
void gcode_calibration_read(gcode_path& path, const machine_config& config) {
  if (!plans_the_run(path.settings) || check_motion_setup(config, 0) != motion_refusal::none) {
    return;
  }
  const double kx = steps_per_mm(config.x);
  const double ky = steps_per_mm(config.y);
  if (check_gcode_steps(path.program, kx, ky).line != 0) {
    return;  // the set-up names the move beyond the step range
  }
  try {
    // optional_stops is part of the plan because the tool comes to rest at program stops, and an
    // M1 is one only when the option is given.
    path.plan = plan_gcode({path.program, path.settings, path.optional_stops, kx, ky});
  } catch (const std::invalid_argument& refused) {
    end_run(("\n\n" + path.file_name + ": the plan: " + refused.what() +
             ". Program terminated.\n\n")
                .c_str());
  }
}

// Shows the pacing total for a delay's run and two durations for a planned one. planned_seconds is
// written by the walk and not taken from the plan here, because a resumption within the program
// makes only the rest of the plan.
void print_gcode_totals(const gcode_path& path, const motion_state& motion) {
  if (!path.plan) {
    print_pacing_total(motion.pacing_total);
    return;
  }
  std::printf("\nPlanned duration: %12.3f s\nActual duration:  %12.3f s\n", path.planned_seconds,
              path.walk_seconds);
}

// Must run before the walk and after the scales in motion are set. It refuses a program that
// leaves the step range, then builds the walk's state anew, from the start or from the recorded
// place.
void gcode_setup(gcode_path& path, const motion_state& motion) {
  const gcode_step_refusal refusal = check_gcode_steps(path.program, motion.kx, motion.ky);
  if (refusal.line != 0) {
    // The whole step the walk would round to, written out in full.
    char reach[512];
    // The buffer has room for the largest double written in full, 309 digits and a sign, together
    // with the text around it. std::round rounds a half away from zero, as nearest_step does.
    std::snprintf(reach, sizeof reach,
                  ": the move reaches %.0f steps from the start, beyond the step range (%.0f "
                  "steps either way). Program terminated.\n\n",
                  std::round(refusal.steps), max_exact_steps);
    end_run(("\n\n" + path.file_name + ":" + std::to_string(refusal.line) + reach).c_str());
  }
  path.walk = gcode_walk_state{};
  if (path.resumption.resuming) {
    const walk_place place = place_at(path.program, motion.kx, motion.ky, path.resumption.from);
    path.walk = place.walk;
    // Kept for rest_of_the_plan, which turns it into a length: a share of 0.25 of a 40 mm move
    // starts the rest at 10 mm.
    path.resumption.share_of_move = place.share_of_move;
  }
  // The options and the lift are set after the place is taken over, because that assignment
  // replaces the whole walk state and would wipe them out.
  path.walk.optional_stops = path.optional_stops;
  path.walk.lift = {path.settings.lift, path.settings.lift_down_settle,
                    path.settings.lift_up_settle};
}

// The position is worked back from the tool's steps and not copied from the move, so it shows the
// rounding: at 80.3 steps per mm a move to 1 mm ends on step 80 and prints 0.996.
void print_gcode_progress(std::size_t index, const gcode_move& move, const motion_state& motion) {
  std::printf("move %8" PRId64 "  line %8d  x: %10.3f mm  y: %10.3f mm\n",
              static_cast<std::int64_t>(index), move.line, mm_of(motion.pos_x, motion.kx),
              mm_of(motion.pos_y, motion.ky));
  // Flushed line by line, so that progress shows while the tool moves even when the output goes to
  // a file or a pipe.
  std::fflush(stdout);
}

void gcode_closing(const gcode_path& path, const motion_state& motion) {
  std::int64_t moves = 0;
  // Counts from the program's first move, so after a resumption the number includes moves before
  // the recorded place. Entries that moves_the_tool rejects are passed over, and the count can be
  // less than walk.next.
  for (std::size_t k = 0; k < path.walk.next; ++k) {
    moves += moves_the_tool(path.program.moves[k].kind) ? 1 : 0;
  }
  std::printf("%" PRId64 " moves made; the tool stands at x: %.3f mm  y: %.3f mm\n\n", moves,
              mm_of(motion.pos_x, motion.kx), mm_of(motion.pos_y, motion.ky));
}

namespace {

// Reads standard input to the end of its line; false at the end of input.
bool read_to_line_end() {
  // What stands before the newline is dropped unread. Characters followed by the end of input,
  // with no newline, still give false and so do not count as Enter.
  for (;;) {
    const int c = std::getchar();
    if (c == '\n') {
      return true;
    }
    if (c == EOF) {
      return false;
    }
  }
}

}  // namespace

// Holds the walk until a line of input arrives. It returns on Enter or when the operator has asked
// for a stop; at the end of input it ends the program with a status of its own.
void wait_at_gcode_stop(gcode_walk_state& walk, const gcode_move& move, const motion_state& motion) {
  // The confirmation was read up to its first letter; the rest of its line
  // is no answer to this stop.
  const bool input_left = walk.answer_line_read || read_to_line_end();
  // Remembered in the walk, so that the leftover line is skipped at the first stop alone.
  // Otherwise a second stop would swallow the Enter meant for it and wait for another.
  walk.answer_line_read = true;
  const char* code = move.kind == gcode_move_kind::stop ? "M0" : "M1";
  std::printf("\nProgram stop (%s) at line %d; the tool stands at x: %.3f mm  y: %.3f mm.\n"
              "Press Enter to go on: ",
              code, move.line, mm_of(motion.pos_x, motion.kx), mm_of(motion.pos_y, motion.ky));
  std::fflush(stdout);
  // When the input had already ended, the second read is not tried; the prompt is printed all the
  // same, so that the output shows where the run stopped.
  if (!input_left || !read_to_line_end()) {
    // A signal can break off the read and look like the end of input, so the request is checked
    // before the run is given up as unanswered.
    if (stop_requested()) {
      return;  // the operator's stop: the walk ends after this wait
    }
    // Takes the place of the 1 set in gcode_arguments and must come before end_run, so that a
    // caller can tell a run that stopped part way from one that was refused.
    set_early_end_status(gcode_stopped_status);
    end_run("\n\nNo answer: end of input at the program stop. The run stops here with the motor "
            "drivers on (portreset switches them off). Program terminated.\n\n");
  }
  std::fputs("\n", stdout);
}
