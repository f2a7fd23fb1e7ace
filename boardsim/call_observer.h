// The seam through which a recorder (the call log, a signal trace) sees the calls of the four
// functions. An observer is told of every call, with the arguments exactly as passed (valid or not)
// and the code it returns, once the call has acted and before a fault ends the process, so a record
// is complete even then. A recorder of the levels is also told, as the call acts, when the port
// became usable and of every line a write set.
#pragma once

#include <string>
#include <string_view>

namespace boardsim {

// Each call by default tells called(), for an observer to whom every call is alike; the others do
// nothing unless overridden.
class call_observer {
 public:
  // revision is null when the caller passed a null pointer. result is the code the call returns.
  virtual void declared_revision(const float* /*revision*/, int /*result*/) { called(); }
  virtual void set_error_handling(int /*reporting*/, int /*handling*/, int /*result*/) { called(); }
  virtual void configured_port(int /*board*/, int /*port*/, int /*direction*/, int /*result*/) {
    called();
  }
  virtual void wrote_bit(int /*board*/, int /*port*/, int /*bit*/, int /*level*/, int /*result*/) {
    called();
  }
  virtual void called() {}
  // Port 10 has been configured, the first time in this process: levels holds its eight levels now,
  // '0' or '1', character i for line i.
  virtual void port_ready(const char* /*levels*/) {}
  // A valid write has set line (0 to 7) to level (0 or 1); the line may have held that level
  // already.
  virtual void line_set(int /*line*/, int /*level*/) {}
  // The common call in one: cbDBitOut(0, 10, line, level) on the configured port, with line 0 to 7
  // and level 0 or 1, has set the line and returns 0.
  virtual void wrote_line(int line, int level) {
    line_set(line, level);
    wrote_bit(0, 10, line, level, 0);
  }
  // The process is ending normally: whatever is held must be written now, and anything recorded
  // after this must be written at once.
  virtual void process_ending() {}

 protected:
  // Observers are static objects that outlive every call: never deleted through this interface, and
  // trivially destructible where possible.
  ~call_observer() = default;
};

// The report line "cbw32: FUNCTION: MESSAGE" ("cbw64: ..." in the 64-bit DLL, library_name.h) and
// its line end; characters that would break the line (a newline in a path, say) are shown as '?'.
std::string report_line(const char* function, std::string_view message);

// A copy of text (new[]) that outlives the static objects: a report may name a file until the end.
const char* lasting_copy(const std::string& text);

// The board's state folder, made when missing, where a side file goes that cannot be made beside
// its log; empty when there is none.
std::string folder_for_side_files();

// Prints one report line "NAME: FUNCTION: MESSAGE" on standard error when reporting is on. For
// conditions that are not a fault of the current call (a failed log write); never ends the process.
void report_condition(const char* function, std::string_view message);

}  // namespace boardsim
