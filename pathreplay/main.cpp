// pathreplay: replays a board call log (BOARDSIM_LOG) or a value change
// dump (BOARDSIM_VCD) of the table's port as the table would move, prints
// what it did and draws the tool's path. See --help.
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "command_line.h"
#include "console_input.h"
#include "leftover_journals.h"
#include "log_reader.h"
#include "machine_config.h"
#include "millimetres.h"
#include "program_output.h"
#include "same_file.h"
#include "summary.h"
#include "svg_picture.h"
#include "system_files.h"
#include "vcd_reader.h"

namespace {

using namespace pathreplay;

constexpr const char* usage_line = "Usage: pathreplay [--config FILE] [--svg FILE] LOG_OR_VCD\n";

constexpr const char* help_text =
    "\n"
    "Replays what the stepper table did from the writes to its port: a board\n"
    "call log (as the simulated board writes with BOARDSIM_LOG) or a value\n"
    "change dump (BOARDSIM_VCD). A rising edge of an axis's step line while\n"
    "its on line is high moves the axis one step, towards + when the\n"
    "direction line holds the calibration's dir level, towards - otherwise.\n"
    "Prints the pulses per axis and direction, the end position and the\n"
    "extent of the path, the writes, the pulses made while an axis was\n"
    "switched off, the calls the board refused (they moved nothing), and\n"
    "whether the input stops before its end (a program stopped in the middle\n"
    "of a run): it is then replayed as far as it goes.\n"
    "\n"
    "On a table with a tool lift, line 7 high holds the tool down: the\n"
    "summary then gives the length drawn with the tool down and the length\n"
    "travelled with it up, and the picture draws the travel dashed, in orange,\n"
    "apart from the strokes. A run that never raises line 7 draws every move.\n"
    "\n"
    "  --config FILE  the calibration of the run, \"steps mm dir\" for X then\n"
    "                 Y (default: stepcfg2.txt in the current folder)\n"
    "  --svg FILE     also draws the tool's path, in millimetres, into FILE;\n"
    "                 never one of the inputs nor standard output, under any\n"
    "                 name\n"
    "  --help         shows this text\n"
    "\n"
    "Exit status: 0 done, 1 bad input or a file that cannot be read or\n"
    "written, 2 bad usage (--svg naming an input or standard output among\n"
    "it).\n";

struct options {
  std::string config = machine_config_file_name;
  std::string svg;
  std::string input;
};

constexpr const char* program = "pathreplay";

// The call must be qualified: this one-argument fail hides the shared one from plain lookup.
[[noreturn]] void fail(const std::string& message) { pathreplay::fail(program, message); }

[[noreturn]] void bad_usage(const std::string& message) {
  std::fprintf(stderr, "pathreplay: %s\n%s", message.c_str(), usage_line);
  std::exit(2);
}

// A --svg that would spoil a file the replay reads or writes: bad usage,
// told without the help text.
[[noreturn]] void refuse_picture(const std::string& message) {
  std::fprintf(stderr, "pathreplay: --svg %s\n", message.c_str());
  std::exit(2);
}

// "FILE:LINE: message", or "FILE: message" for the file as a whole.
std::string at(const std::string& file, std::int64_t line, const std::string& message) {
  return file + (line > 0 ? ":" + std::to_string(line) : std::string()) + ": " + message;
}

// Returns just for a usable command line: help ends the process with 0 and the faults found here
// end it with 2, so the code after a check may count on it having passed.
options read_options(int argc, char** argv) {
  options o;
  std::optional<std::string> config;
  std::optional<std::string> svg;
  std::vector<std::string> inputs;
  CLI::App app;
  set_family_rules(app);
  add_checked_option(app, "--config", config, {file_name_text}, "a file name");
  add_checked_option(app, "--svg", svg, {file_name_text}, "a file name");
  app.add_option("input", inputs);
  const command_line_outcome outcome = parse_command_line(app, argc, argv);
  if (outcome.help) {
    std::fputs(usage_line, stdout);
    std::fputs(help_text, stdout);
    std::exit(0);
  }
  if (!outcome.problem.empty()) {
    bad_usage(outcome.problem);
  }
  if (inputs.empty()) {
    bad_usage("no log or dump named");
  }
  if (inputs.size() > 1) {
    bad_usage("one log or dump at a time");
  }
  o.input = inputs.front();
  o.config = config.value_or(machine_config_file_name);
  o.svg = svg.value_or("");
  // Checked before anything is read or written.
  const auto refuse_output = [&](const std::string& input, const std::string& what) {
    if (!o.svg.empty() && names_same_file(o.svg, input)) {
      refuse_picture(o.svg + " names " + what + " " + input + ": the picture would overwrite it");
    }
  };
  // The lambda holds o by reference, so both calls must come after o.svg and o.config have their
  // final values. The calibration is compared under its default name too when --config is not
  // given.
  refuse_output(o.input, "the input");
  refuse_output(o.config, "the calibration");
  if (!o.svg.empty() && names_standard_stream(o.svg, standard_stream::output)) {
    refuse_picture(o.svg + " names the summary's standard output: the picture and the summary "
                           "would be mixed in one file");
  }
  return o;
}

struct file_closer {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using owned_file = std::unique_ptr<std::FILE, file_closer>;

// The line of the file at byte offset `offset`.
std::int64_t line_at(std::FILE* file, long offset) {
  std::rewind(file);
  std::int64_t line = 1;
  for (long i = 0; i < offset; ++i) {
    const int c = std::getc(file);
    if (c == EOF) {
      break;
    }
    line += c == '\n' ? 1 : 0;
  }
  return line;
}

const char* letter_of(axis a) { return a == axis::x ? "x" : "y"; }

// A calibration that passes its own checks can still give this path no
// finite figures in millimetres, or none the picture can hold.
void check_path_in_mm(const std::string& config_name, const machine_config& config,
                      const step_path& path, bool picture) {
  if (const auto along = axis_beyond_finite_mm(path, config)) {
    fail(at(config_name, 0,
            std::string("mm") + letter_of(*along) + " is too large: the path's extent along " +
                (*along == axis::x ? "X" : "Y") + ", " + extent_in_steps(path, *along) +
                ", is no finite number of millimetres"));
  }
  if (!picture) {
    return;
  }
  if (const auto fault = picture_fault_of(path, scale_of(config))) {
    fail(at(config_name, 0, picture_fault_text(*fault, path)));
  }
}

machine_config load_config(const std::string& name) {
  const owned_file file(std::fopen(name.c_str(), "r"));
  if (!file) {
    fail("cannot open the calibration " + name + ": " + std::strerror(errno));
  }
  // The fault cases below turn the place where the reader stopped into a line number, so nothing
  // may read or move the file before their ftell. fail does not return, so no case runs into the
  // next.
  const config_reading reading = read_machine_config(file.get());
  switch (reading.problem) {
    case config_problem::none:
      break;
    case config_problem::unreadable:
      fail("cannot read the calibration " + name);
    case config_problem::missing_field:
      fail(at(name, line_at(file.get(), std::ftell(file.get())),
              std::string(reading.field) + " is missing or not a number"));
    case config_problem::field_out_of_range:
      fail(at(name, line_at(file.get(), std::ftell(file.get())),
              std::string(reading.field) + " is out of range"));
    case config_problem::field_too_long:
      fail(at(name, line_at(file.get(), std::ftell(file.get())),
              "a word of more than " + std::to_string(longest_number_text) +
                  " characters where the six fields stand"));
  }
  const machine_config& c = reading.config;
  // port_replay compares a line's level, 0 or 1, with dir. A dir of 2 would equal neither, and
  // every pulse of a switched-on axis would count as a step towards -.
  if (const char* field = bad_direction_field(c)) {
    const std::int32_t dir = field == std::string_view("dirx") ? c.x.dir : c.y.dir;
    fail(at(name, 0, std::string(field) + " is " + std::to_string(dir) + ", not 0 or 1"));
  }
  if (const auto along = axis_without_scale(c)) {
    const std::string letter = letter_of(*along);
    fail(at(name, 0, "steps" + letter + " and mm" + letter +
                         " give no finite, non-zero millimetres per step"));
  }
  return c;
}

// Reads the input piece by piece into the replay, then the records that a
// killed run left in journals beside it.
replay_facts replay_input(const std::string& name, port_replay& replay) {
  // Binary mode, because file_part below counts bytes and must match what fread delivers.
  const owned_file file(std::fopen(name.c_str(), "rb"));
  if (!file) {
    fail("cannot open " + name + ": " + std::strerror(errno));
  }
  replay_facts facts;
  facts.input = name;
  std::vector<char> buffer(1 << 20);
  log_reader log(replay);
  vcd_reader vcd(replay);
  bool started = false;
  const auto feed = [&](std::string_view piece) {
    if (!started) {
      // A dump begins with a keyword; a log with the name of a call.
      started = true;
      // Leading blanks are skipped: a newline and then $ makes a dump. Just the first piece is
      // looked at, so one of nothing but blanks leaves the kind as it was.
      const std::size_t first = piece.find_first_not_of(" \t\r\n");
      if (first != std::string_view::npos && piece[first] == '$') {
        facts.kind = input_kind::value_change_dump;
      }
    }
    if (facts.kind == input_kind::value_change_dump) {
      vcd.feed(piece);
    } else {
      log.feed(piece);
    }
  };
  try {
    const leftover_records leftover = leftover_journals(name);
    std::uint64_t unread = leftover.file_part;
    while (unread > 0) {
      // The minimum is taken in 64 bits and then narrowed, so a large count is not cut on a
      // platform with a smaller size_t. A file_part of 2500000 is read as 1048576, 1048576 and
      // 402848 bytes when fread fills its requests.
      const std::size_t got = std::fread(
          buffer.data(), 1, static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), unread)),
          file.get());
      // Nothing read is either a failure, which ends the program, or a file shorter than
      // file_part, which is replayed as far as it goes.
      if (got == 0) {
        if (std::ferror(file.get()) != 0) {
          fail("cannot read " + name + ": " + std::strerror(errno));
        }
        break;
      }
      unread -= got;
      feed(std::string_view(buffer.data(), got));
    }
    if (!leftover.records.empty()) {
      // Comes after the file's own part and through the same feed, so a line cut at the end of the
      // file goes on in the records. If the file gave no bytes, the records settle the kind.
      feed(leftover.records);
    }
    facts.journals = leftover.journals;
    // Still false when neither the file nor the journals gave a byte; input of blanks alone gets
    // past this and is left to the reader's finish.
    if (!started) {
      fail(at(name, 0, "the file is empty: not a log or a dump"));
    }
    // finish has to run before ends_early is read, as it judges the end of the input.
    if (facts.kind == input_kind::value_change_dump) {
      vcd.finish();
      facts.lines = vcd.lines();
      facts.ends_early = vcd.ends_early();
    } else {
      log.finish();
      facts.lines = log.lines();
      facts.refused_calls = log.refused_calls();
      facts.ends_early = log.ends_early();
    }
  } catch (const input_error& error) {
    fail(at(name, error.line(), error.what()));
  }
  return facts;
}

std::string base_name(const std::string& path) {
  const std::size_t slash = path.find_last_of("/\\");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

int main(int argc, char** argv) {
  // Runs before any file is opened: on POSIX a new file takes the lowest free descriptor, so with
  // standard error closed at the start, a file opened here could take its place and messages would
  // go to it.
  keep_standard_streams_open();
  const options o = read_options(argc, argv);
  const machine_config config = load_config(o.config);
  // Without a picture nothing grows with the input.
  port_replay replay(config.x.dir, config.y.dir, !o.svg.empty());
  // Must precede the replay: a move's length is added up with the scale in force when the move
  // ends, so moves ended earlier would count as 0 mm.
  replay.measure_lengths(scale_of(config).x, scale_of(config).y);
  try {
    const replay_facts facts = replay_input(o.input, replay);
    // Needs the whole path, and comes before write_svg, which takes just paths that
    // picture_fault_of accepts. A path that fails here leaves an existing picture file as it was.
    check_path_in_mm(o.config, config, replay.path(), !o.svg.empty());
    if (!o.svg.empty()) {
      pathreplay::write_svg(program, o.svg, replay.path(), scale_of(config), base_name(o.input));
    }
    std::fputs(summary_text(facts, replay, config).c_str(), stdout);
  } catch (const std::bad_alloc&) {
    // Only the stretches kept for the picture grow with the input.
    fail("out of memory after " + std::to_string(replay.path().stretch_count()) +
         " stretches of the path, which the picture keeps; without --svg the replay "
         "keeps none");
  }
  if (!o.svg.empty()) {
    std::printf("Picture of the path: %s\n", o.svg.c_str());
  }
  // Printed text may still sit in the buffer, so a full disk can show up as late as this flush. It
  // has to follow the last printf, or a lost line would still end with status 0.
  finish_standard_output(program, "summary");
  return 0;
}
