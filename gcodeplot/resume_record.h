// The resume record of a G-code run: a small text file that lets a later
// run (gcodeplot --resume) go on exactly where this one stopped, and only
// under the conditions it ran under.
//
// It names the program by its path and the digest of its bytes, holds the
// calibration (the six fields of stepcfg2.txt), the settings in force (in
// their text form, settings_record.h), the delay, whether optional stops
// pause, and the point reached, to the pulse. A run writes it before its
// walk, with its state "running" and the point it starts from; a stop
// writes it again, "stopped", with the point reached. The point of a run
// killed while running is in the slots beside the record (pulse_slots.h).
// Each write is whole or not at all (file_replace.h).
//
// The text, one "key = value" a line, the settings after a line
// "[settings]" as a steptable.toml of their own:
//
//   # gcodeplot resume record: gcodeplot --resume FILE goes on from here
//   record = 1
//   state = stopped
//   program = /home/table/part.nc
//   program_digest = fnv1a64:6b1f0e4dcae03c52 bytes:1873
//   calibration = 400 5 1 400 5 0
//   delay = 20
//   optional_stop = false
//   from_line = 0
//   run = 3f09a2c1d0e4b877
//   boot = 1799215200
//   move = 12
//   chord = 3
//   iteration = 57
//   x_made = false
//   tool_down = true
//   [settings]
//   lift = true
//   ...
//   # end of the record
//
// A program path that holds a control character (a line end, say) or
// begins with a quote is written quoted, with backslash escapes
// ("\"a\x0ab.nc\""), so that no name adds or ends a line.
//
// A text without its last line, or with any line missing, is refused.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "byte_digest.h"
#include "machine_config.h"
#include "table_settings.h"
#include "walk_point.h"

inline constexpr const char* default_resume_record = "gcodeplot.resume";
// Every record's first line: a file that starts otherwise is not one.
inline constexpr std::string_view resume_record_first_line =
    "# gcodeplot resume record: gcodeplot --resume FILE goes on from here\n";

struct resume_record {
  bool stopped = false;  // false: running, the point is in the slots
  std::string program;   // its path, as the run found it
  byte_digest digest;
  machine_config calibration;
  table_settings settings;
  std::int32_t delay = 0;
  bool optional_stops = false;
  std::int32_t from_line = 0;  // --from-line; 0: from the program's start
  std::uint64_t run = 0;       // the identity of the slots that belong to it
  std::int64_t boot = 0;       // when the system had started (boot_time.h); 0: not known
  walk_point at;
  bool tool_down = false;  // the tool was down at the point (the move draws)
  std::string where;       // for the operator: a comment line, e.g. "stopped at line 14 ..."
};

// The slots file that goes with a record.
inline std::string pulse_slots_path(const std::string& record_path) {
  return record_path + ".pulse";
}

std::string resume_record_text(const resume_record& record);

struct resume_record_reading {
  resume_record record;
  std::string problem;  // "NAME:LINE: ..." when refused; empty when read
};
resume_record_reading read_resume_record_text(std::string_view text, const std::string& name);
resume_record_reading read_resume_record(const std::string& path);

// Whole or not at all; false when it could not be written.
bool write_resume_record(const std::string& path, const resume_record& record);

// The six fields as the record holds them: "400 5 1 400 5 0".
std::string calibration_text(const machine_config& config);
