// Reading and checking steptable.toml with toml++.
#include "settings_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <toml++/toml.h>

#include "system_files.h"

namespace {

std::string kind_of(const toml::node& node) {
  switch (node.type()) {
    case toml::node_type::table: return "a table";
    case toml::node_type::array: return "an array";
    case toml::node_type::string: return "a string";
    case toml::node_type::integer: return "an integer";
    case toml::node_type::floating_point: return "a number";
    case toml::node_type::boolean: return "true or false";
    case toml::node_type::date: return "a date";
    case toml::node_type::time: return "a time";
    case toml::node_type::date_time: return "a date-time";
    case toml::node_type::none: break;
  }
  return "nothing";
}

// The word for an unset value is offered only for rows that accept it, so the message never
// suggests something `take_value` would refuse.
std::string type_problem(const setting_row& row, const toml::node& node) {
  if (is_flag(row)) {
    return "must be true or false, not " + kind_of(node);
  }
  const std::string unset = may_be_unset(row) ? " or \"" + std::string(unset_word) + "\"" : "";
  return "must be a number (" + std::string(row.unit) + ")" + unset + ", not " + kind_of(node);
}

// Stores one setting's value; the reason when it is refused.
std::string take_value(table_settings& settings, const setting_row& row, const toml::node& node) {
  if (is_flag(row)) {
    const auto* flag = node.as_boolean();
    if (flag == nullptr) {
      return type_problem(row, node);
    }
    settings.*std::get<bool table_settings::*>(row.field) = flag->get();
    return {};
  }
  // Both conditions matter: for a row that must have a number, the same word falls through, finds
  // no number below and is refused as a wrong type.
  if (const auto* word = node.as_string(); word != nullptr && may_be_unset(row) &&
                                           word->get() == unset_word) {
    // An empty optional is how unset is stored, which keeps it apart from a setting of zero.
    set_number(settings, row, std::nullopt);
    return {};
  }
  // An integer reads as the same number written with a point.
  const std::optional<double> number =
      node.is_floating_point() ? std::optional(node.as_floating_point()->get())
      : node.is_integer()      ? std::optional(static_cast<double>(node.as_integer()->get()))
                               : std::nullopt;
  if (!number) {
    return type_problem(row, node);
  }
  // The range is checked before anything is stored, so a refused number leaves the setting as it
  // was. The reason carries no setting name; `read_settings_text` puts the key in front of it.
  if (std::string problem = number_problem(row, *number); !problem.empty()) {
    return problem;
  }
  set_number(settings, row, number);
  return {};
}

std::string at_line(std::string_view source_name, const toml::source_region& where) {
  return std::string(source_name) + ":" + std::to_string(where.begin.line) + ": ";
}

std::string unknown_setting(std::string_view key) {
  std::string message = "unknown setting " + std::string(key);
  // The suggestion is left out when `nearest_setting` finds no key to offer.
  if (const setting_row* nearest = nearest_setting(key)) {
    message += " (did you mean " + std::string(nearest->key) + "?)";
  }
  return message;
}

// The first line (from 1) with a byte beyond ASCII outside the file's
// comments and strings, or 0. Names and values of settings are ASCII, and
// the TOML reader must not meet such a byte in a bare key or value (its
// own check there reaches an unreachable point).
std::size_t line_with_bare_non_ascii(std::string_view text) {
  // `place` says what the byte at `k` lies in. Only bytes in `bare` are tested for ASCII; the
  // other states exist to find where a comment or string ends, so that the scan knows when to test
  // again.
  enum class in { bare, comment, basic, literal, long_basic, long_literal } place = in::bare;
  std::size_t line = 1;
  for (std::size_t k = 0; k < text.size(); ++k) {
    const char c = text[k];
    const std::string_view rest = text.substr(k);
    // Line ends are handled ahead of the switch because they matter in several states. The two
    // long string kinds keep their state here, as they may run over many lines; the one-line kinds
    // fall back to bare text, so a missing closing quote cannot hide the lines after it.
    if (c == '\n') {
      ++line;
      if (place == in::comment || place == in::basic || place == in::literal) {
        place = in::bare;  // a comment or a one-line string ends with its line
      }
      continue;
    }
    switch (place) {
      case in::bare:
        // The cast is needed where char is signed: the byte 0xC3 would be -61 there and would
        // never compare as 0x80 or more.
        if (static_cast<unsigned char>(c) >= 0x80) {
          return line;
        }
        if (c == '#') {
          place = in::comment;
        } else if (rest.starts_with("\"\"\"")) {
          place = in::long_basic;
          k += 2;
        } else if (rest.starts_with("'''")) {
          place = in::long_literal;
          k += 2;
        } else if (c == '"') {
          place = in::basic;
        } else if (c == '\'') {
          place = in::literal;
        }
        break;
      case in::comment: break;
      case in::basic:
      case in::long_basic:
        if (c == '\\') {
          ++k;  // the escaped character
        } else if (place == in::basic ? c == '"' : rest.starts_with("\"\"\"")) {
          k += place == in::basic ? 0 : 2;
          place = in::bare;
        }
        break;
      // Literal strings have no escapes, so a backslash is an ordinary character here: in 'C:\'
      // the second quote does end the string.
      case in::literal:
      case in::long_literal:
        if (place == in::literal ? c == '\'' : rest.starts_with("'''")) {
          k += place == in::literal ? 0 : 2;
          place = in::bare;
        }
        break;
    }
  }
  return 0;
}

}  // namespace

// The steps depend on their order: the byte scan must pass before the parser sees the text, and
// the parser must succeed before keys are looked up. The first two return at once with the
// defaults and a message; the key loop looks at all entries before it settles on one.
settings_reading read_settings_text(std::string_view text, std::string_view source_name) {
  settings_reading reading;
  if (const std::size_t line = line_with_bare_non_ascii(text); line != 0) {
    reading.problem = std::string(source_name) + ":" + std::to_string(line) +
                      ": a character beyond ASCII outside a comment or a string (the settings' "
                      "names and values are plain ASCII)";
    return reading;
  }
  toml::table document;
  try {
    document = toml::parse(text, source_name);
  } catch (const toml::parse_error& error) {
    const auto& where = error.source().begin;
    reading.problem = std::string(source_name) + ":" + std::to_string(where.line) + ":" +
                      std::to_string(where.column) + ": " + std::string(error.description());
    return reading;
  }
  // The table holds its keys by name: the problem reported is the one
  // nearest the top of the file.
  std::size_t problem_line = 0;
  for (const auto& [key, node] : document) {
    const setting_row* row = find_setting(key.str());
    std::string problem;
    // An unknown name is reported where the key stands. Once the key is known the value is at
    // fault, and the position moves to the value.
    const toml::source_region* where = &key.source();
    if (row == nullptr) {
      problem = unknown_setting(key.str());
    } else if (problem = take_value(reading.settings, *row, node); !problem.empty()) {
      problem = std::string(row->key) + " " + problem;
      where = &node.source();
    }
    if (!problem.empty() && (problem_line == 0 || where->begin.line < problem_line)) {
      problem_line = where->begin.line;
      reading.problem = at_line(source_name, *where) + problem;
    }
  }
  // Values accepted before or after the refused one are thrown away, so a caller never gets a
  // half-read mixture along with a problem.
  if (!reading.problem.empty()) {
    reading.settings = {};
  }
  return reading;
}

settings_reading read_settings_file(const char* path) {
  const opened_input opened = open_input_file(path, "rb");
  if (opened.status == input_open::not_regular) {
    return {{}, std::string(path) + ": not a regular file"};
  }
  if (opened.status == input_open::failed) {
    // A missing file returns default settings and an empty problem, which callers take as success.
    // Any other failure to open is a refusal, so a file that exists but cannot be opened is not
    // mistaken for a missing one.
    if (errno == ENOENT) {
      return {};
    }
    return {{}, std::string(path) + ": cannot be read: " + std::strerror(errno)};
  }
  std::string text;
  char block[4096];
  std::size_t got = 0;
  // `fread` gives 0 both at the end of the file and on an error. The stream's error flag tells
  // them apart, and it has to be read before the file is closed.
  while ((got = std::fread(block, 1, sizeof block, opened.file)) > 0) {
    text.append(block, got);
  }
  const bool read_error = std::ferror(opened.file) != 0;
  std::fclose(opened.file);
  if (read_error) {
    return {{}, std::string(path) + ": cannot be read"};
  }
  return read_settings_text(text, path);
}
