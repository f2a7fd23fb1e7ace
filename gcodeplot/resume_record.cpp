// The resume record's text, read and written.
#include "resume_record.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <optional>

#include "file_replace.h"
#include "settings_file.h"
#include "settings_record.h"
#include "system_files.h"

namespace {

// Turns a resume record into text and back. The head is one "key = value" line per field, read
// through a table that pairs each key with its parser; the settings follow under their own header,
// and a fixed line closes the text. The reader checks that closing line first, then takes the head
// line by line, and succeeds only if each key of the table was met once. A refusal leaves a
// message in problem, possibly beside a partly filled record.
constexpr std::string_view settings_header = "[settings]";
// The last line: a record without it was cut short.
constexpr std::string_view end_line = "# end of the record\n";

// Sixteen digits without a 0x prefix, since from_chars in base 16 takes none: 255 becomes
// 00000000000000ff.
std::string hex_text(std::uint64_t value) {
  char text[24];
  std::snprintf(text, sizeof text, "%016" PRIx64, value);
  return text;
}

const char* yes_no(bool value) { return value ? "true" : "false"; }

// Takes the number only when it is the entire text: from_chars stops quietly at the first foreign
// character, so "12a" parses as 12 with end short of the text and is refused. Blanks in front, a
// plus sign, an empty text and a value out of range for Whole are refused as well.
template <typename Whole>
std::optional<Whole> whole_number(std::string_view text, int base = 10) {
  Whole value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  if (error != std::errc{} || end != text.data() + text.size() || text.empty()) {
    return std::nullopt;
  }
  return value;
}

std::optional<bool> yes_or_no(std::string_view text) {
  if (text == "true" || text == "false") {
    return text == "true";
  }
  return std::nullopt;
}

// A path as a record's value: as it is, or, when it holds a byte that
// would end or blur the line (a line end, another control character) or
// begins with a quote, quoted with backslash escapes.
std::string path_value(const std::string& path) {
  // Bytes from 0x80 up count as plain, so UTF-8 names stay readable. A leading quote forces
  // quoting because the reader takes it as the mark of an escaped value; a backslash alone does
  // not, as unquoted values are not unescaped.
  const bool plain = !path.starts_with('"') && std::none_of(path.begin(), path.end(), [](char c) {
    return static_cast<unsigned char>(c) < 0x20 || c == 0x7f;
  });
  if (plain) {
    return path;
  }
  std::string quoted = "\"";
  for (const char c : path) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      quoted += {'\\', c};
    } else if (byte < 0x20 || byte == 0x7f) {
      // Room for the backslash, the x, two digits and the terminator: a line feed becomes \x0a.
      char escape[5];
      std::snprintf(escape, sizeof escape, "\\x%02x", byte);
      quoted += escape;
    } else {
      quoted += c;
    }
  }
  return quoted + "\"";
}

// The path of a value that path_value wrote; empty when it is not one.
std::string path_of_value(std::string_view value) {
  if (!value.starts_with('"')) {
    return std::string(value);
  }
  // A lone quote both starts and ends with one; without the size test, size() - 2 would wrap
  // around.
  if (value.size() < 2 || !value.ends_with('"')) {
    return {};
  }
  value = value.substr(1, value.size() - 2);
  std::string path;
  for (std::size_t k = 0; k < value.size(); ++k) {
    if (value[k] != '\\') {
      if (value[k] == '"') {
        return {};
      }
      path += value[k];
    } else if (k + 1 < value.size() && (value[k + 1] == '"' || value[k + 1] == '\\')) {
      path += value[++k];
    } else if (k + 3 < value.size() && value[k + 1] == 'x') {
      const auto byte = whole_number<unsigned>(value.substr(k + 2, 2), 16);
      if (!byte) {
        return {};
      }
      path += static_cast<char>(*byte);
      k += 3;
    } else {
      return {};
    }
  }
  return path;
}

std::optional<machine_config> calibration_of(std::string_view text) {
  machine_config config;
  const std::string whole(text);
  int used = 0;
  // %n stores how many characters were consumed and does not add to the count of six. Comparing it
  // with the size refuses anything after the last number, even a NUL byte, at which sscanf stops.
  if (std::sscanf(whole.c_str(), "%d %lf %d %d %lf %d%n", &config.x.steps, &config.x.mm,
                  &config.x.dir, &config.y.steps, &config.y.mm, &config.y.dir, &used) != 6 ||
      static_cast<std::size_t>(used) != whole.size()) {
    return std::nullopt;
  }
  return config;
}

// A value read, into its field; false when it could not be read.
template <typename Field, typename Read>
bool assign(Field& field, const std::optional<Read>& read) {
  if (read) {
    field = *read;
  }
  return read.has_value();
}

// The keys of the record's head, each once, and how each value is read
// into the record.
struct record_key {
  std::string_view key;
  bool (*read)(resume_record& record, std::string_view value);
};
// A row's position is its bit in the reader's seen mask, so the head's lines may come in any
// order. Fifteen rows give the full mask 0x7fff; 32 would overflow the shift. A new row needs its
// line in resume_record_text too, or the reader refuses the records written there.
const record_key record_keys[] = {
    {"record", [](resume_record&, std::string_view v) { return v == "1"; }},
    {"state",
     [](resume_record& r, std::string_view v) {
       r.stopped = v == "stopped";
       return v == "stopped" || v == "running";
     }},
    {"program",
     [](resume_record& r, std::string_view v) {
       r.program = path_of_value(v);
       return !r.program.empty();
     }},
    {"program_digest",
     [](resume_record& r, std::string_view v) { return assign(r.digest, read_digest_text(v)); }},
    {"calibration",
     [](resume_record& r, std::string_view v) { return assign(r.calibration, calibration_of(v)); }},
    {"delay",
     [](resume_record& r, std::string_view v) {
       return assign(r.delay, whole_number<std::int32_t>(v));
     }},
    {"optional_stop",
     [](resume_record& r, std::string_view v) { return assign(r.optional_stops, yes_or_no(v)); }},
    {"from_line",
     [](resume_record& r, std::string_view v) {
       return assign(r.from_line, whole_number<std::int32_t>(v));
     }},
    {"run",
     [](resume_record& r, std::string_view v) {
       return assign(r.run, whole_number<std::uint64_t>(v, 16));
     }},
    {"boot",
     [](resume_record& r, std::string_view v) {
       return assign(r.boot, whole_number<std::int64_t>(v));
     }},
    {"move",
     [](resume_record& r, std::string_view v) {
       return assign(r.at.move, whole_number<std::size_t>(v));
     }},
    {"chord",
     [](resume_record& r, std::string_view v) {
       return assign(r.at.chord, whole_number<std::int64_t>(v));
     }},
    {"iteration",
     [](resume_record& r, std::string_view v) {
       return assign(r.at.within.iteration, whole_number<std::int64_t>(v));
     }},
    {"x_made",
     [](resume_record& r, std::string_view v) { return assign(r.at.within.x_made, yes_or_no(v)); }},
    {"tool_down",
     [](resume_record& r, std::string_view v) { return assign(r.tool_down, yes_or_no(v)); }},
};

}  // namespace

std::string calibration_text(const machine_config& config) {
  // The order must match the scan in calibration_of: steps, mm and dir of x, then of y.
  return std::to_string(config.x.steps) + " " + exact_number_text(config.x.mm) + " " +
         std::to_string(config.x.dir) + " " + std::to_string(config.y.steps) + " " +
         exact_number_text(config.y.mm) + " " + std::to_string(config.y.dir);
}

std::string resume_record_text(const resume_record& record) {
  std::string text(resume_record_first_line);
  if (!record.where.empty()) {
    text += "# " + record.where + "\n";
  }
  auto line = [&text](std::string_view key, const std::string& value) {
    text += std::string(key) + " = " + value + "\n";
  };
  line("record", "1");
  line("state", record.stopped ? "stopped" : "running");
  line("program", path_value(record.program));
  line("program_digest", digest_text(record.digest));
  line("calibration", calibration_text(record.calibration));
  line("delay", std::to_string(record.delay));
  line("optional_stop", yes_no(record.optional_stops));
  line("from_line", std::to_string(record.from_line));
  line("run", hex_text(record.run));
  line("boot", std::to_string(record.boot));
  line("move", std::to_string(record.at.move));
  line("chord", std::to_string(record.at.chord));
  line("iteration", std::to_string(record.at.within.iteration));
  line("x_made", yes_no(record.at.within.x_made));
  line("tool_down", yes_no(record.tool_down));
  // The settings come last because the reader hands everything after their header to the settings
  // reader. The end line goes with them, which works because it is a comment in TOML.
  text += std::string(settings_header) + "\n" + settings_record_text(record.settings);
  return text + std::string(end_line);
}

resume_record_reading read_resume_record_text(std::string_view text, const std::string& name) {
  resume_record_reading reading;
  // Checked before any line is parsed, so a text that lost its tail is refused at once.
  if (!text.ends_with(end_line)) {
    reading.problem = name + ": not a whole resume record (its end is missing)";
    return reading;
  }
  std::uint32_t seen = 0;  // the keys met, a bit each
  int line_number = 0;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    ++line_number;
    if (!line.empty() && line.back() == '\r') {
      line.remove_suffix(1);
    }
    if (line.empty() || line.front() == '#') {
      continue;
    }
    if (line == settings_header) {
      // The settings' text form is plain ASCII; nothing else is handed to
      // the TOML reader.
      const bool plain = std::all_of(text.begin(), text.end(), [](char c) {
        return (c >= ' ' && c <= '~') || c == '\n' || c == '\r' || c == '\t';
      });
      if (!plain) {
        reading.problem = name + ":" + std::to_string(line_number) +
                          ": not a resume record: its settings hold a byte no record holds";
        return reading;
      }
      settings_reading settings = read_settings_text(text, name);
      if (!settings.problem.empty()) {
        reading.problem = settings.problem;
        return reading;
      }
      reading.record.settings = settings.settings;
      // One bit per row, all set: a missing key leaves a gap and leads to the message after the
      // loop.
      if (seen != (1U << std::size(record_keys)) - 1) {
        break;
      }
      return reading;
    }
    // The first separator splits the line, so a value may hold another: "program = a = b.nc" gives
    // the path "a = b.nc". Without one, the key is the whole line and the line is refused.
    const std::size_t equals = line.find(" = ");
    const std::string_view key = line.substr(0, equals);
    const auto* row = std::find_if(std::begin(record_keys), std::end(record_keys),
                                   [key](const record_key& k) { return k.key == key; });
    const std::uint32_t bit = 1U << (row - std::begin(record_keys));
    // The order of the tests matters: the first two guard the substr offset and the use of row at
    // the table's end, and the seen bit is tested before read, so a repeated key cannot overwrite
    // the first value.
    const bool known = equals != std::string_view::npos && row != std::end(record_keys) &&
                       (seen & bit) == 0 && row->read(reading.record, line.substr(equals + 3));
    if (!known) {
      reading.problem = name + ":" + std::to_string(line_number) +
                        ": not a line of a resume record: " + std::string(line.substr(0, 80));
      return reading;
    }
    seen |= bit;
  }
  reading.problem = name + ": not a whole resume record (a line is missing)";
  return reading;
}

resume_record_reading read_resume_record(const std::string& path) {
  resume_record_reading reading;
  const opened_input in = open_input_file(path.c_str(), "rb");
  if (in.file == nullptr) {
    reading.problem = path + ": " +
                      (in.status == input_open::not_regular
                           ? std::string("not a regular file")
                           : std::string("cannot be read: ") + std::strerror(errno));
    return reading;
  }
  std::string text;
  char buffer[4096];
  std::size_t got = 0;
  // Appending stops once 1 MiB is held, 256 full buffers, which bounds the memory a huge file can
  // take. A read error ends the loop just as the end of the file does; the end-line check then
  // catches the lost tail.
  while ((got = std::fread(buffer, 1, sizeof buffer, in.file)) > 0 && text.size() < (1 << 20)) {
    text.append(buffer, got);
  }
  std::fclose(in.file);
  return read_resume_record_text(text, path);
}

// The whole text is built before the replacement starts, and the replacement's result is passed on
// to the caller.
bool write_resume_record(const std::string& path, const resume_record& record) {
  return replace_file_whole(path, resume_record_text(record));
}
