// The simulated board: board 0 with output port 10 of eight lines, whose levels live in a state
// file (state_file.h), with an optional call log, trace, call delay and stop (the observers), and
// the fault reporting of the board maker's library. Calls are expected from one thread at a time,
// as the programs make them.
#include <array>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>

#include "board_codes.h"
#include "call_delay.h"
#include "call_log.h"
#include "call_observer.h"
#include "call_stop.h"
#include "digital_output_library.h"
#include "library_name.h"
#include "machine_config.h"
#include "platform.h"
#include "port_wiring.h"
#include "state_file.h"
#include "vcd_trace.h"
#include "whole_file.h"

namespace boardsim {
namespace {

constexpr int the_board = stepper_port::board;
constexpr int the_port = stepper_port::port;
constexpr int output_direction = 1;
constexpr unsigned line_count = stepper_port::line_count;

// What every cbDBitOut reads. lines is set once port 10 is configured on a present board; observed
// once any observer is attached. kept holds the levels too, so that a run whose state file another
// program truncates goes on with them.
struct hot_state {
  char* lines = nullptr;
  bool observed = false;
  std::array<char, line_count> kept = {'0', '0', '0', '0', '0', '0', '0', '0'};
};
constinit hot_state hot;

struct library_state {
  bool initialised = false;
  bool reporting = true;       // cbErrHandling reporting != 0
  bool exit_on_fault = false;  // cbErrHandling handling != 0
  bool board_absent = false;   // BOARDSIM_FAULT=noboard
  bool port_configured = false;
  bool reported_config_no_board = false;
  bool reported_write_no_board = false;
  // The state file mapped, to notice at the end whether another program replaced or removed it
  // meanwhile; no folder while none is mapped.
  const char* state_folder = nullptr;
  platform::file_identity state_identity;
};
constinit library_state lib;

// The log, the trace, the call delay and the stop, in that order: a call is recorded before the
// stop ends the process.
constinit std::array<call_observer*, 4> observers = {};
constinit std::size_t observer_count = 0;

constinit call_log the_log;
constinit vcd_trace the_trace;
constinit call_delay the_delay;
constinit call_stop the_stop;

void print_report(const char* function, std::string_view message) {
  // Straight to the file, past the C library (on Windows its text mode): the lines end in "\n"
  // everywhere.
  const std::string line = report_line(function, message);
  const platform::quiet_writes quiet;
  platform::write_all(platform::standard_stream(2), line.data(), line.size());
}

// A fault of the current call: reported when reporting is on (unless already reported, for
// conditions that last). The call returns code.
int fault(const char* function, int code, std::string_view message, bool report = true) {
  if (report) {
    report_condition(function, message);
  }
  return code;
}

// A setting that is not a fault of the call: reported, then ignored.
void report_unknown(const char* function, const char* variable, const std::string& value,
                    const char* known) {
  report_condition(function, std::string("unknown ") + variable + " value \"" + value +
                                 "\" ignored (" + known + ")");
}

// For the rest of the process; at most four, in the order of observers.
void attach_observer(call_observer& observer) {
  observers[observer_count++] = &observer;
  hot.observed = true;
}

template <typename Notify>
void notify_observers(Notify notify) {
  for (std::size_t i = 0; i < observer_count; ++i) {
    notify(*observers[i]);
  }
}

// The end of every call: the observers record it with its result, then a fault ends the process
// when handling asks for it, its record written.
template <typename Record>
int conclude(int result, Record record) {
  notify_observers(record);
  if (result != code::ok && lib.exit_on_fault) {
    std::exit(1);
  }
  return result;
}

// Says which library this is and where the levels go, whether or not faults are reported: the first
// line the library prints.
void announce() {
  std::string folder;
  std::string error;
  const std::string levels = state_folder(folder, error)
                                 ? "line levels in " + state_file_path(folder)
                                 : "no state folder (" + error + ")";
  print_report("simulated board", std::string("not the board maker's ") + library_file +
                                      ", no table moves; " + levels);
}

// Why path may not take records, whatever it holds now: it is the state file, or the calibration
// that the programs read from the current folder. Null when it may.
const char* not_for_records(const std::string& path) {
  const std::string_view name =
      std::string_view(path).substr(path.find_last_of("/\\") + 1);  // npos + 1 is 0
  std::string folder;
  std::string ignored;
  const bool have_folder = state_folder(folder, ignored);
  const platform::file_status file = platform::look_up(path);
  if (name == state_file_name ||
      (have_folder && file.same_file(platform::look_up(state_file_path(folder))))) {
    return "it is the board's state file";
  }
  if (name == machine_config_file_name ||
      file.same_file(platform::look_up(machine_config_file_name))) {
    return "it is the table's calibration file";
  }
  return nullptr;
}

// Opens the log or the trace that variable names, if any, and attaches it. Returns fault_code,
// reported, when it cannot take the records.
template <typename Recorder>
int open_recorder(const char* function, const char* variable, Recorder& recorder, int fault_code,
                  const char* kind, const char* consequence) {
  const std::string path = platform::environment(variable);
  std::string error;
  if (path.empty()) {
    return code::ok;
  }
  const char* const refusal = not_for_records(path);
  if (refusal == nullptr && recorder.open(path, function, error)) {
    attach_observer(recorder);
    return code::ok;
  }
  return fault(function, fault_code,
               std::string("cannot open ") + kind + " file " + path + ": " +
                   (refusal != nullptr ? refusal : error) + "; " + consequence);
}

// Reads the environment on the first call of any function. Returns the code of the first fault
// found on the way (a log or trace that cannot be opened), which that call returns unless it fails.
int initialise(const char* function) {
  if (lib.initialised) {
    return code::ok;
  }
  lib.initialised = true;
  if (announces_itself) {
    announce();
  }

  const std::string fault_setting = platform::environment("BOARDSIM_FAULT");
  const auto stop = parse_call_stop(fault_setting);
  if (fault_setting == "noboard") {
    lib.board_absent = true;
  } else if (!fault_setting.empty() && !stop) {
    report_unknown(function, "BOARDSIM_FAULT", fault_setting,
                   "known: noboard, kill:N, interrupt:N");
  }

  const int log = open_recorder(function, "BOARDSIM_LOG", the_log, code::log_unusable, "log",
                                "calls are not logged");
  const int trace = open_recorder(function, "BOARDSIM_VCD", the_trace, code::trace_unusable,
                                  "trace", "no trace is written");
  const int result = log != code::ok ? log : trace;
  const std::string delay_setting = platform::environment("BOARDSIM_CALL_US");
  const auto nanoseconds = call_delay_nanoseconds(delay_setting);
  if (nanoseconds && *nanoseconds > 0) {
    the_delay.set_nanoseconds(*nanoseconds);
    attach_observer(the_delay);
  } else if (!delay_setting.empty() && !nanoseconds) {
    report_unknown(function, "BOARDSIM_CALL_US", delay_setting, "microseconds, 0 to 1000000");
  }
  if (stop) {
    the_stop = *stop;
    attach_observer(the_stop);
  }
  return result;
}

// The board and the port of a call; an absent board is reported once by each function.
int check_port(const char* function, int board, int port, bool& reported_absent) {
  if (board != the_board) {
    return fault(function, code::bad_board,
                 "board " + std::to_string(board) + " does not exist (only board 0)");
  }
  if (lib.board_absent) {
    return fault(function, code::no_board, "no board 0 (BOARDSIM_FAULT=noboard)",
                 !std::exchange(reported_absent, true));
  }
  if (port != the_port) {
    return fault(function, code::bad_port,
                 "port " + std::to_string(port) + " is not a port of board 0 (only port 10)");
  }
  return code::ok;
}

// One line's level, in the kept copy and then in the port's levels.
inline void set_line(char* lines, int bit, int level) {
  const char value = static_cast<char>('0' + level);
  hot.kept[static_cast<unsigned>(bit)] = value;
  std::atomic_ref<char>(lines[bit]).store(value, std::memory_order_relaxed);
}

// Every cbDBitOut that is not a plain valid write: the first call, faulty calls, writes before
// configuration, and all writes while observed.
int bit_out_result(int board, int port, int bit, int level) {
  constexpr const char* function = "cbDBitOut";
  const int setup = initialise(function);
  if (const int c = check_port(function, board, port, lib.reported_write_no_board)) {
    return c;
  }
  if (bit < 0 || static_cast<unsigned>(bit) >= line_count) {
    return fault(function, code::bad_line,
                 "line " + std::to_string(bit) + " is not a line of port 10 (0 to 7)");
  }
  if (level != 0 && level != 1) {
    return fault(function, code::bad_level,
                 "level " + std::to_string(level) + " is not a level (0 or 1)");
  }
  if (!lib.port_configured) {
    return fault(function, code::port_not_configured,
                 "port 10 is not configured (call cbDConfigPort(0, 10, 1) first)");
  }
  set_line(hot.lines, bit, level);
  notify_observers([&](call_observer& o) { o.line_set(bit, level); });
  return setup;
}

// A valid write while observed, the port configured. The log alone, the common case, is called
// directly. Aligned, like cbDBitOut: where the code of the hot path happens to fall moved the
// logged run's time by some 4% between builds.
[[gnu::noinline, gnu::aligned(64)]] void observe_line_write(int bit, int level) {
  if (observer_count == 1 && observers[0] == &the_log) {
    the_log.wrote_line(bit, level);
    return;
  }
  for (std::size_t i = 0; i < observer_count; ++i) {
    observers[i]->wrote_line(bit, level);
  }
}

// Out of line: cbDBitOut's fast path stays small.
[[gnu::noinline]] int bit_out_checked(int board, int port, int bit, int level) {
  const int result = bit_out_result(board, port, bit, level);
  return conclude(result, [&](call_observer& o) { o.wrote_bit(board, port, bit, level, result); });
}

// Reported once, at the end (a truncation that made a write fault was reported then).
void check_state_file_kept() {
  if (lib.state_folder == nullptr || platform::mapping_lost()) {
    return;
  }
  const std::string lost = state_file_lost(lib.state_folder, lib.state_identity,
                                           std::string(hot.kept.data(), line_count));
  if (!lost.empty()) {
    report_condition("process end", lost);
  }
}

int config_port_result(int board, int port, int direction) {
  constexpr const char* function = "cbDConfigPort";
  const int setup = initialise(function);
  if (const int c = check_port(function, board, port, lib.reported_config_no_board)) {
    return c;
  }
  if (direction != output_direction) {
    return fault(function, code::bad_direction,
                 "direction " + std::to_string(direction) + " is not supported (only 1, output)");
  }
  if (lib.port_configured) {
    return setup;  // already mapped: the levels stay as they are
  }
  const state_file_result state = open_state_file(hot.kept.data(), &lib.reporting);
  // Configured either way; an unusable state file leaves the levels in private memory, reported
  // here once.
  if (state.lines != nullptr) {
    for (unsigned i = 0; i < line_count; ++i) {
      hot.kept[i] = std::atomic_ref<char>(state.lines[i]).load(std::memory_order_relaxed);
    }
    lib.state_folder = lasting_copy(state.folder);
    lib.state_identity = state.identity;
  }
  hot.lines = state.lines != nullptr ? state.lines : hot.kept.data();
  lib.port_configured = true;
  notify_observers([](call_observer& o) { o.port_ready(hot.lines); });
  if (state.code != code::ok) {
    return fault(function, state.code, state.message);
  }
  return setup;
}

// Its destructor runs at every normal end of the process (return from main, exit()): observers
// write out what they hold and from then on write each record at once, and a state file that
// another program changed is reported. The library is initialised before the program, so this runs
// after the program's static destructors and atexit handlers, whose calls are recorded too.
struct end_of_process {
  ~end_of_process() {
    notify_observers([](call_observer& o) { o.process_ending(); });
    check_state_file_kept();
  }
};
const end_of_process at_end;

}  // namespace

std::string report_line(const char* function, std::string_view message) {
  std::string line = std::string(report_name) + ": " + function + ": ";
  for (const char c : message) {
    line += (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) ? '?' : c;
  }
  line += '\n';
  return line;
}

const char* lasting_copy(const std::string& text) {
  char* const copy = new char[text.size() + 1];
  std::memcpy(copy, text.c_str(), text.size() + 1);
  return copy;
}

std::string folder_for_side_files() {
  std::string folder;
  std::string error;
  return state_folder(folder, error) && make_private_folder(folder, error) ? folder : std::string();
}

void report_condition(const char* function, std::string_view message) {
  if (lib.reporting) {
    print_report(function, message);
  }
}

}  // namespace boardsim

using namespace boardsim;

extern "C" {

DIO_API int DIO_CALL cbDeclareRevision(float* revision) {
  constexpr const char* function = "cbDeclareRevision";
  int result = initialise(function);
  if (revision == nullptr) {
    result = fault(function, code::null_revision, "revision is a null pointer");
  }
  return conclude(result, [&](call_observer& o) { o.declared_revision(revision, result); });
}

DIO_API int DIO_CALL cbErrHandling(int reporting, int handling) {
  // The new settings apply at once, to faults found while this call sets up.
  lib.reporting = reporting != 0;
  lib.exit_on_fault = handling != 0;
  const int result = initialise("cbErrHandling");
  return conclude(result,
                  [&](call_observer& o) { o.set_error_handling(reporting, handling, result); });
}

DIO_API int DIO_CALL cbDConfigPort(int board, int port, int direction) {
  const int result = config_port_result(board, port, direction);
  return conclude(result,
                  [&](call_observer& o) { o.configured_port(board, port, direction, result); });
}

// The valid write to a configured port, while nothing observes the calls, is these compares and two
// byte stores: the kept copy, then the state file's mapping (or the kept copy again without one).
[[gnu::aligned(64)]] DIO_API int DIO_CALL cbDBitOut(int board, int port, int bit, int level) {
  char* const lines = hot.lines;
  if (lines != nullptr && board == the_board && port == the_port &&
      static_cast<unsigned>(bit) < line_count && static_cast<unsigned>(level) < 2U) [[likely]] {
    set_line(lines, bit, level);
    if (hot.observed) {
      observe_line_write(bit, level);
    }
    return code::ok;
  }
  return bit_out_checked(board, port, bit, level);
}

}  // extern "C"
