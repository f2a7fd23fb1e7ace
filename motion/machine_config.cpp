// Reading, checking and echoing the calibration file stepcfg2.txt.
#include "machine_config.h"

#include <cstdio>

#include "config_text_fault.h"
#include "console_input.h"
#include "run_exit.h"
#include "system_files.h"

namespace {

// Reads the calibration in two layers. The overloads here let the type of each field choose its
// scanner, and read_machine_config records only the first failure, without printing.
// load_machine_config turns a failure into a message that ends the process, so it returns only
// when all six fields scanned and both direction levels are 0 or 1. The open file goes back with
// the values, and the caller owes it one close_machine_config.
scan_status read_field(std::FILE* file, std::int32_t& value) { return scan_int32(file, value); }
scan_status read_field(std::FILE* file, double& value) { return scan_double(file, value); }

// cause: what probably made the field fail, for the operator to mend; null
// when nothing stands out.
[[noreturn]] void end_with_field_message(const char* field, const char* fault,
                                         const char* cause = nullptr) {
  std::printf("\n\n%s: %s %s. Program terminated.\n\n", machine_config_file_name, field, fault);
  if (cause != nullptr) {
    std::printf("Likely cause: %s\n\n", cause);
  }
  // When a stop was requested and an interrupt message is set, end_run prints that message after
  // the lines above and exits with its status.
  end_run("");
}

[[noreturn]] void end_file_not_found() {
  std::printf("File %s not found.\n", machine_config_file_name);
  end_run("");
}

}  // namespace

config_reading read_machine_config(std::FILE* file) {
  config_reading reading;
  machine_config& c = reading.config;
  // Generic, so that one body serves the whole-number fields and the double ones. Once a call
  // fails, the later ones do nothing: if mmx fails, the four calls after it return at once and
  // field stays "mmx".
  auto read = [&](auto& value, const char* name) {
    if (reading.problem != config_problem::none) {
      return;  // reading stops at the first field that fails
    }
    switch (read_field(file, value)) {
      case scan_status::ok:
        return;
      case scan_status::out_of_range:
        reading.problem = config_problem::field_out_of_range;
        break;
      case scan_status::too_long:
        reading.problem = config_problem::field_too_long;
        break;
      case scan_status::end_of_input:
      case scan_status::not_a_number:
        // Both statuses can also come from a failed read, so the stream's error flag separates a
        // file that cannot be read from one whose text is short or wrong.
        reading.problem = std::ferror(file) != 0 ? config_problem::unreadable
                                                 : config_problem::missing_field;
        break;
    }
    reading.field = name;
  };
  // The order of the calls is the file's format.
  read(c.x.steps, "stepsx");
  read(c.x.mm, "mmx");
  read(c.x.dir, "dirx");
  read(c.y.steps, "stepsy");
  read(c.y.mm, "mmy");
  read(c.y.dir, "diry");
  return reading;
}

const char* bad_direction_field(const machine_config& config) {
  if (config.x.dir != 0 && config.x.dir != 1) {
    return "dirx";
  }
  if (config.y.dir != 0 && config.y.dir != 1) {
    return "diry";
  }
  return nullptr;
}

loaded_machine_config load_machine_config() {
  std::FILE* file = open_regular_file(machine_config_file_name);
  if (file == nullptr) {
    end_file_not_found();
  }
  const config_reading reading = read_machine_config(file);
  switch (reading.problem) {
    case config_problem::none:
      break;
    case config_problem::unreadable:  // a folder of that name, for instance
      // Does not return, so control cannot run on into the cases below.
      end_file_not_found();
    case config_problem::missing_field:
    case config_problem::field_too_long:
      end_with_field_message(reading.field, "is missing or not a number",
                             likely_config_text_fault(file));
    case config_problem::field_out_of_range:
      end_with_field_message(reading.field, "is out of range");
  }
  if (const char* field = bad_direction_field(reading.config)) {
    std::printf("\n\n%s not 0 or 1. Program terminated.\n\n", field);
    end_run("");
  }
  return {reading.config, file};
}

void echo_machine_config(const machine_config& config) {
  // Rounded for display only: an mm of 5.0004 shows as 5.000, while the run keeps the value as
  // read.
  std::printf("stepsx mmx dirx:     %6d %9.3lf %3d\n", config.x.steps, config.x.mm, config.x.dir);
  std::printf("stepsy mmy diry:     %6d %9.3lf %3d\n", config.y.steps, config.y.mm, config.y.dir);
}

void close_machine_config(std::FILE* file) { std::fclose(file); }
