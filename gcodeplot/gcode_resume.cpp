// Stopping a G-code run and taking it up again.
#include "gcode_resume.h"

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <random>

#include "arc_chords.h"
#include "boot_time.h"
#include "run_exit.h"
#include "settings_record.h"
#include "system_files.h"
#include "system_interrupts.h"

namespace {

// Turns a step count back into millimetres for the printed lines. An axis with no calibration (k
// of zero) gives 0.0, where a division would print inf or nan.
double mm_of(std::int64_t steps, double k) {
  return k != 0.0 ? static_cast<double>(steps) / k : 0.0;
}

// A segment's two ends in whole steps.
struct segment_ends {
  whole_steps start;
  whole_steps target;
};

}  // namespace

// Works out by arithmetic, without walking, where a recorded point lies: it rebuilds the move's
// start, the one segment the point names, and the pulses already made in it. Every return before
// the end leaves valid false, and the walk in such a result may be half filled, so callers must
// look at valid first. The chord and iteration numbers only have meaning under the calibration
// they were counted with, because kx and ky set both the number of chords and the length of each
// segment in steps.
walk_place place_at(const gcode_program& program, double kx, double ky, const walk_point& at) {
  walk_place place;
  // Checked before the moves are indexed. A move number equal to the count is refused too, so the
  // program's end is not a place to go on from.
  if (at.move >= program.moves.size() || at.chord < 0 || at.within.iteration < 0) {
    return place;
  }
  const gcode_move& move = program.moves[at.move];
  gcode_walk_state& walk = place.walk;
  // A move holds only its end, so its start is the end of the move before it. The first move keeps
  // the position a new walk state begins with.
  if (at.move > 0) {
    walk.x_mm = program.moves[at.move - 1].x;
    walk.y_mm = program.moves[at.move - 1].y;
  }
  walk.next = at.move;
  walk.chord = at.chord;
  walk.within = at.within;
  const whole_steps move_start = nearest_steps(walk.x_mm, walk.y_mm, kx, ky);
  // Both ends begin at the move's start, so a dwell or a stop, which sets no target below, comes
  // out with no steps to make.
  segment_ends ends{move_start, move_start};
  std::int64_t chords = 1;
  if (is_arc(move.kind)) {
    const arc_geometry arc = arc_of(walk.x_mm, walk.y_mm, move);
    // The count has to come out as it did in the run that was recorded, or the chord number would
    // name another piece of the arc.
    chords = arc_chord_count(arc, arc_chord_tolerance_mm, shortest_chord_mm(kx, ky));
    if (at.chord >= chords) {
      return place;
    }
    // Chords count from 0 here and arc_chord_end counts from 1: chord 2 of 5 runs from the end of
    // chord 2 to the end of chord 3. Chord 0 starts at the move's own start, which is already set.
    if (at.chord > 0) {
      const mm_point start = arc_chord_end(arc, at.chord, chords);
      ends.start = nearest_steps(start.x, start.y, kx, ky);
    }
    const mm_point end = arc_chord_end(arc, at.chord + 1, chords);
    ends.target = nearest_steps(end.x, end.y, kx, ky);
  } else if (moves_the_tool(move.kind)) {
    // A straight move is a single chord, so only chord 0 exists.
    if (at.chord > 0) {
      return place;
    }
    ends.target = nearest_steps(move.x, move.y, kx, ky);
  } else if (at.chord > 0 || at.within != segment_point{}) {
    return place;  // a wait in place has no pulses
  }
  const std::int64_t dx = ends.target.x - ends.start.x;
  const std::int64_t dy = ends.target.y - ends.start.y;
  const std::int64_t change_x = dx < 0 ? -dx : dx;
  const std::int64_t change_y = dy < 0 ? -dy : dy;
  // The axis with the larger change sets the number of iterations: dx = -300 and dy = 120 give n =
  // 300.
  const std::int64_t n = change_x > change_y ? change_x : change_y;
  // Iteration n itself is allowed, since the place moves to iteration + 1 after a Y pulse and so
  // can stand just past the last one. An X pulse made in iteration n would be one too many, and
  // the point is refused.
  if (at.within.iteration > n || (at.within.iteration == n && at.within.x_made)) {
    return place;
  }
  const whole_steps made = pulses_made(change_x, change_y, at.within);
  walk.segment_start = ends.start;
  // A segment of no steps would divide by zero. With chord 2 of 5 at iteration 50 of 200 the share
  // becomes (2 + 0.25) / 5 = 0.45.
  const double within =
      n > 0 ? static_cast<double>(at.within.iteration) / static_cast<double>(n) : 0.0;
  place.share_of_move = (static_cast<double>(at.chord) + within) / static_cast<double>(chords);
  // The pulses were counted on the sizes of the changes, so the direction is put back here: from
  // 1000 with dx negative and 100 pulses made, the tool stands at 900.
  place.tool = {ends.start.x + (dx < 0 ? -made.x : made.x),
                ends.start.y + (dy < 0 ? -made.y : made.y)};
  place.valid = true;
  return place;
}

// Works on a program of at least one move, because the refusal reads the last one. A refusal
// leaves the program as it was. On success the moves are renumbered: move 0 is the added travel
// and the first kept move is number 1, so recorded move numbers fit only a program cut at the same
// line.
std::string start_from_line(gcode_program& program, std::int32_t line) {
  std::size_t first = 0;
  while (first < program.moves.size() && program.moves[first].line < line) {
    ++first;
  }
  if (first == program.moves.size()) {
    return "--from-line " + std::to_string(line) +
           ": the program makes no move on that line or after it (its last is on line " +
           std::to_string(program.moves[program.moves.size() - 1].line) + ")";
  }
  gcode_moves rest;
  gcode_move travel;
  travel.kind = gcode_move_kind::rapid;
  travel.line = line;
  // When nothing is dropped there is no earlier end to travel to, and the travel keeps its default
  // coordinates.
  if (first > 0) {
    travel.x = program.moves[first - 1].x;
    travel.y = program.moves[first - 1].y;
  }
  rest.push_back(travel);
  for (std::size_t k = first; k < program.moves.size(); ++k) {
    rest.push_back(program.moves[k]);
  }
  program.moves = std::move(rest);
  return {};
}

namespace {

std::optional<machine_config> calibration_now();

[[noreturn]] void refuse(const std::string& why) {
  // What was printed so far is put out first, so that the reason on stderr follows it when both go
  // to one terminal.
  std::fflush(stdout);
  std::fprintf(stderr, "%s\nThe run cannot be resumed; the port was not touched.\n", why.c_str());
  std::exit(1);
}

}  // namespace

// Returns only when the checks have passed; each failure ends the program through refuse. The
// order matters: the record names the program, the digest shows that its moves are the recorded
// ones, settings and calibration must agree before step counts mean anything, and only then is the
// point looked up. The settings in force are compared and not used: the run goes on with the
// record's.
void prepare_resumption(gcode_path& path, const table_settings& in_force) {
  gcode_resumption& resumption = path.resumption;
  const std::string& name = resumption.record_path;
  const resume_record_reading reading = read_resume_record(name);
  if (!reading.problem.empty()) {
    refuse(reading.problem);
  }
  const resume_record& record = reading.record;
  resumption.record = record;
  gcode_prepare(path, record.program.c_str());  // refuses an unreadable program itself
  // The digest also covers what stands after M2 or M30, so even a change there is refused.
  if (!(path.digest == record.digest)) {
    refuse(name + ": the program " + record.program +
           " has changed since the run stopped (its bytes differ from the record's)");
  }
  if (const auto difference = first_difference(record.settings, in_force)) {
    refuse(name + ": the settings differ from the record's: " + describe(*difference));
  }
  const std::optional<machine_config> calibration = calibration_now();
  // A calibration file that is missing or does not read is refused just as one that differs. Other
  // steps per millimetre would put the recorded pulse counts at another spot on the table.
  if (!calibration || calibration_text(*calibration) != calibration_text(record.calibration)) {
    refuse(name + ": the calibration " + machine_config_file_name + " differs from the record's (" +
           calibration_text(record.calibration) + ")");
  }
  path.settings = record.settings;
  path.optional_stops = record.optional_stops;
  resumption.from_line = record.from_line;
  // The cut has to be made again before place_at, since the recorded move numbers count the moves
  // of the shortened program.
  if (record.from_line > 0) {
    const std::string problem = start_from_line(path.program, record.from_line);
    if (!problem.empty()) {
      refuse(name + ": " + problem);
    }
  }
  resumption.from = record.at;
  // Only a run that ended without a stop depends on its slots. A stopped run wrote its point into
  // the record, so a restart of the computer does not matter to it.
  if (!record.stopped && !same_boot(record.boot, system_boot_time())) {
    refuse(name + ": the computer has been started again since this run was under way, so its "
                  "pulse slots may be older than the table's position. Bring the tool back to the "
                  "program's origin and start from a line: gcodeplot --from-line N " +
           record.program);
  }
  if (!record.stopped) {  // killed or crashed: the slots hold the place
    const std::string slots_path = pulse_slots_path(name);
    // The run's identity is passed along so that slots left by another run are not taken for this
    // one's.
    const auto slot = read_pulse_slots(slots_path, record.run);
    if (!slot) {
      refuse(name + ": the run ended without a stop, and its pulse slots " + slots_path +
             " are missing or not this run's, so where the tool stopped is not known. Bring the "
             "tool back to the program's origin and start from a line: gcodeplot --from-line N " +
             record.program);
    }
    // The point in a running record is only where that run began, as keep_run_record wrote it, so
    // the slot's point takes its place. A pulse still marked under way may or may not have moved
    // the motor, and print_resumption tells the operator so.
    resumption.from = slot->at;
    resumption.step_may_repeat = slot->under_way;
  }
  const motion_state motion = motion_setup(record.calibration, record.delay);
  const walk_place place = place_at(path.program, motion.kx, motion.ky, resumption.from);
  if (!place.valid) {
    refuse(name + ": the point of the record is not a point of the program");
  }
  resumption.tool = place.tool;
}

// Needs prepare_resumption to have succeeded: the move is indexed without a check, which holds
// because place_at has accepted the point.
void print_resumption(const gcode_path& path) {
  const gcode_resumption& resumption = path.resumption;
  const resume_record& record = resumption.record;
  const motion_state motion = motion_setup(record.calibration, record.delay);
  const gcode_move& move = path.program.moves[resumption.from.move];
  std::fputs("\nG-code Program, resumed\n-----------------------\n\n", stdout);
  std::printf(
      "Record:              %s (%s)\n", resumption.record_path.c_str(),
      record.stopped ? "the run was stopped" : "the run ended without a stop: killed, or a crash");
  std::printf("Program:             %s\n", record.program.c_str());
  if (record.from_line > 0) {
    std::printf("Started from line:   %d\n", record.from_line);
  }
  std::printf("Goes on at:          line %d, move %zu, x: %.3f mm  y: %.3f mm\n", move.line,
              resumption.from.move, mm_of(resumption.tool.x, motion.kx),
              mm_of(resumption.tool.y, motion.ky));
  if (path.settings.lift) {
    std::fputs(move.draws ? "The tool goes down there: the move draws.\n"
                          : "The tool stays up there: the move travels.\n",
               stdout);
  }
  if (resumption.step_may_repeat) {
    std::fputs(
        "The run ended within a pulse: its step may have been made, and is made again.\n"
        "One step may be repeated there.\n",
        stdout);
  }
}

// Expects start_from_line to have been applied, since it takes move 0 to be the added travel.
void print_from_line(const gcode_path& path) {
  const gcode_move& travel = path.program.moves[0];
  std::printf("Starts from line:    %d (the lines before it set state only)\n",
              path.resumption.from_line);
  std::printf("Travel first:        from the origin to x: %.3f mm  y: %.3f mm, %s\n", travel.x,
              travel.y,
              path.settings.lift ? "with the tool up" : "drawing (the table has no tool lift)");
}

namespace {

std::uint64_t fresh_run_identity() {
  std::random_device source;
  // Two draws fill the upper and lower 32 bits. The cast comes before the shift, because shifting
  // a 32-bit value by 32 is undefined.
  return (static_cast<std::uint64_t>(source()) << 32) ^ source();
}

std::string where_text(const gcode_path& path, const motion_state& motion) {
  // A walk that has passed its last move has no move to name, so the last one's line is shown,
  // while the printed move number stays the walk's own.
  const std::size_t index =
      path.walk.next < path.program.moves.size() ? path.walk.next : path.program.moves.size() - 1;
  char text[256];
  std::snprintf(text, sizeof text, "line %d, move %zu, x: %.3f mm  y: %.3f mm",
                path.program.moves[index].line, path.walk.next,
                motion.kx != 0.0 ? motion.pos_x / motion.kx : 0.0,
                motion.ky != 0.0 ? motion.pos_y / motion.ky : 0.0);
  return text;
}

// The calibration file's six fields now, when it reads.
std::optional<machine_config> calibration_now() {
  std::FILE* file = open_regular_file(machine_config_file_name);
  if (file == nullptr) {
    return std::nullopt;
  }
  const config_reading reading = read_machine_config(file);
  std::fclose(file);
  return reading.problem == config_problem::none ? std::optional(reading.config) : std::nullopt;
}

void warn_unkept(const std::string& name) {
  std::printf("Warning: the resume record %s cannot be written: a stop cannot be resumed.\n",
              name.c_str());
}

// What a file at path begins with: at most size bytes. absent when there is
// none; unreadable, with the reason, when it cannot be read or is not a
// regular file (a FIFO is not opened, so nothing waits).
struct file_start {
  bool absent = false;
  std::string unreadable;
  std::string bytes;
};

file_start start_of_file(const std::string& path, std::size_t size) {
  file_start start;
  const opened_input in = open_input_file(path.c_str(), "rb");
  if (in.file == nullptr) {
    // Only a missing file counts as absent. A failure such as a denied permission means something
    // is there, which must not be replaced. The reason is filled in for an absent file too, so
    // callers have to test absent before unreadable.
    start.absent = in.status == input_open::failed && errno == ENOENT;
    start.unreadable = in.status == input_open::not_regular
                           ? std::string("not a regular file")
                           : std::string("cannot be read: ") + std::strerror(errno);
    return start;
  }
  start.bytes.resize(size);
  // Cut to what was really read, so the size of bytes tells a short or empty file from a longer
  // one.
  start.bytes.resize(std::fread(start.bytes.data(), 1, size, in.file));
  std::fclose(in.file);
  return start;
}

}  // namespace

// Looks at the beginning of each file the run would replace, and returns the first objection. It
// changes nothing on disk.
std::string record_place_problem(const std::string& record_path, bool record_read) {
  struct kept_file {
    std::string path;
    const char* what;  // what the run keeps there
    bool (*is_own)(const file_start&);
  };
  const kept_file files[] = {
      {record_path, "a resume record",
       [](const file_start& f) {
         return std::string_view(f.bytes).starts_with(resume_record_first_line);
       }},
      // Left by a run killed while it wrote its record: any start of one.
      {record_path + ".new", "a resume record being written",
       [](const file_start& f) {
         return resume_record_first_line.starts_with(f.bytes) ||
                std::string_view(f.bytes).starts_with(resume_record_first_line);
       }},
      // Made empty, then given its size, when a run starts.
      {pulse_slots_path(record_path), "the pulse slots of a resume record",
       [](const file_start& f) {
         return f.bytes.empty() || f.bytes.size() == pulse_slot_layout::file_bytes;
       }},
  };
  // A byte more than the slots: a longer file is not theirs.
  const std::size_t longest =
      std::max(resume_record_first_line.size(), pulse_slot_layout::file_bytes + 1);
  for (const kept_file& file : files) {
    // Only the record itself is passed over; its slots and its new text are still looked at when a
    // run is resumed.
    if (record_read && file.path == record_path) {
      continue;
    }
    const file_start start = start_of_file(file.path, longest);
    if (start.absent) {
      continue;
    }
    if (!start.unreadable.empty() || !file.is_own(start)) {
      return file.path + ": " +
             (start.unreadable.empty() ? std::string("not ") + file.what : start.unreadable) +
             "; the run's record would replace it, so it is left as it is (--record names "
             "another record)";
    }
  }
  return {};
}

// Fills the whole record from the path, for a fresh run and a resumed one alike, so
// resumption.from and from_line must be set before. A record or slots that cannot be written bring
// a message and the run goes on without them.
void keep_run_record(gcode_path& path) {
  gcode_resumption& resumption = path.resumption;
  resume_record& record = resumption.record;
  // Until end_at_stop changes this, a later resumption takes its place from the slots.
  record.stopped = false;
  // Made absolute so that the program is found when the resumption is started from another folder.
  record.program = std::filesystem::absolute(path.file_name).string();
  record.digest = path.digest;
  record.calibration = calibration_now().value_or(machine_config{});
  record.settings = path.settings;
  record.delay = path.delay;
  record.optional_stops = path.optional_stops;
  record.from_line = resumption.from_line;
  record.run = fresh_run_identity();
  record.boot = system_boot_time();
  record.at = resumption.from;
  record.tool_down = false;
  record.where = "running from move " + std::to_string(resumption.from.move);
  // Record and slots carry the same identity, which is how a resumption matches them. The slots
  // begin at the walk's starting point, so a kill before the first pulse goes on from there.
  resumption.slots = pulse_slots::open(pulse_slots_path(resumption.record_path), record.run,
                                       slot_point{resumption.from, false, false});
  resumption.record_written = write_resume_record(resumption.record_path, record);
  if (!resumption.record_written) {
    warn_unkept(resumption.record_path);
  } else {
    std::printf(
        "Resume record:       %s%s\n", resumption.record_path.c_str(),
        resumption.slots.is_open()
            ? ""
            : " (its pulse slots cannot be kept: after a kill only a start from a line goes on)");
  }
  std::fflush(stdout);
}

// Expects the walk to have ended between two iterations, so that the three parts of its state name
// an exact point, the same three place_at takes apart again.
void end_at_stop(gcode_path& path, const motion_state& motion) {
  gcode_resumption& resumption = path.resumption;
  resume_record& record = resumption.record;
  const gcode_walk_state& walk = path.walk;
  record.stopped = true;
  record.at = {walk.next, walk.chord, walk.within};
  record.tool_down = walk.next < path.program.moves.size() && path.program.moves[walk.next].draws;
  record.where = "stopped at " + where_text(path, motion);
  // Written only if the first write at the start succeeded; otherwise the warning is given in
  // place of the command to go on.
  const bool written =
      resumption.record_written && write_resume_record(resumption.record_path, record);
  std::printf(
      "\n\nStopped at %s.\nThe tool is up where the table has a lift; the motor drivers are on and "
      "hold the position.\n",
      where_text(path, motion).c_str());
  if (written) {
    std::printf("Resume record: %s\nTo go on: gcodeplot --resume %s\n\n",
                resumption.record_path.c_str(), resumption.record_path.c_str());
  } else {
    warn_unkept(resumption.record_path);
  }
  std::fflush(stdout);
  stop_handled();
  std::exit(gcode_interrupted_status);
}

void drop_run_record(gcode_path& path) {
  gcode_resumption& resumption = path.resumption;
  // A run that wrote no record removes nothing, since whatever lies at that path is not its own.
  if (!resumption.record_written) {
    return;
  }
  resumption.slots = pulse_slots{};  // unmapped first: Windows keeps a mapped file
  std::remove(resumption.record_path.c_str());
  std::remove(pulse_slots_path(resumption.record_path).c_str());
}
