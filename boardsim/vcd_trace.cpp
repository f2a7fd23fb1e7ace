#include "vcd_trace.h"

#include <charconv>
#include <cstring>
#include <string>
#include <string_view>

#include "library_name.h"
#include "platform.h"
#include "port_wiring.h"

namespace boardsim {
namespace {

constexpr int line_count = stepper_port::line_count;

// The identifier code of line i in the dump: '!' for line 0, '"' for 1, ...
constexpr char identifier(int line) { return static_cast<char>('!' + line); }

// A time stamp's record: "#", the stamp, a line end.
char* put_stamp(char* out, std::uint64_t stamp) {
  *out++ = '#';
  out = std::to_chars(out, out + 20, stamp).ptr;
  *out++ = '\n';
  return out;
}

// The first line of this library's traces: the library by its file name.
std::string version_line() {
  return std::string("$version ") + library_file + " simulated board $end\n";
}

// Whether a file is a trace of this library, whole or cut: only such a file is emptied anew.
bool is_trace(std::string_view head, bool whole) {
  const std::string version = version_line();
  if (head.size() >= version.size()) {
    return head.substr(0, version.size()) == version;
  }
  return whole && std::string_view(version).substr(0, head.size()) == head;
}

}  // namespace

bool vcd_trace::open(const std::string& path, const char* function, std::string& error) {
  record_file file;
  if (!open_record_file(path, true, is_trace, file, error)) {
    return false;
  }
  records_.attach(file, path, function);
  std::string declarations =
      version_line() +
      "$comment port 10 of board 0; time since the port was configured $end\n"
      "$timescale 1ns $end\n$scope module port10 $end\n";
  for (int line = 0; line < line_count; ++line) {
    declarations += std::string("$var wire 1 ") + identifier(line) + ' ' +
                    stepper_port::line_names[line] + " $end\n";
  }
  declarations += "$upscope $end\n$enddefinitions $end\n";
  records_.put(declarations.data(), declarations.size(), "open");
  return true;
}

void vcd_trace::port_ready(const char* levels) {
  std::memcpy(levels_, levels, line_count);
  start_ = platform::monotonic_nanoseconds();
  ready_ = true;
  std::string dump = "#0\n$dumpvars\n";
  for (int line = 0; line < line_count; ++line) {
    dump += {levels_[line] == '1' ? '1' : '0', identifier(line), '\n'};
  }
  dump += "$end\n";
  records_.put(dump.data(), dump.size(), "cbDConfigPort");
}

void vcd_trace::line_set(int line, int level) {
  const char value = level != 0 ? '1' : '0';
  if (!ready_ || levels_[line] == value) {
    return;  // no change
  }
  levels_[line] = value;
  const std::uint64_t now = platform::monotonic_nanoseconds();
  const std::uint64_t stamp = stamps_.stamp(now >= start_ ? now - start_ : 0, line);
  char record[longest_record];
  char* out = record;
  if (stamp != written_stamp_) {
    written_stamp_ = stamp;
    out = put_stamp(out, stamp);
  }
  *out++ = value;
  *out++ = identifier(line);
  *out++ = '\n';
  records_.put(record, static_cast<std::size_t>(out - record), "cbDBitOut");
}

void vcd_trace::process_ending() {
  if (ready_) {
    const std::uint64_t now = platform::monotonic_nanoseconds();
    written_stamp_ = stamps_.closing(now >= start_ ? now - start_ : 0);
    char record[longest_record];
    const char* const end = put_stamp(record, written_stamp_);
    records_.put(record, static_cast<std::size_t>(end - record), "process end");
  }
  records_.write_from_now_on("process end");
}

}  // namespace boardsim
