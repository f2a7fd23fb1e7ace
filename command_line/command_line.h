// The programs' options through CLI11, with the family's own help texts
// and usage lines: bad usage is one problem that names the option.
#pragma once

#include <CLI/CLI.hpp>

#include <functional>
#include <optional>
#include <string>

// What a command line asks for: the program's help, or a run; problem is
// empty unless it is bad usage.
struct command_line_outcome {
  bool help = false;
  std::string problem;
};

// The rules every program's parser follows: --help (and -h) asks for the
// program's own text, CLI11's generated help is never shown; and the same
// words mean the same on every platform (on Windows too, a word that
// begins with / is a file name, not an option).
void set_family_rules(CLI::App& app);

// Parses argv into the options of `app`.
command_line_outcome parse_command_line(CLI::App& app, int argc, const char* const* argv);

// A file name: any text but the empty one.
std::optional<std::string> file_name_text(const std::string& text);

// An option whose text `read` turns into its value, or refuses with
// nothing: the problem then reads "NAME takes WANTED, not TEXT" ("NAME
// needs WANTED" for an empty text). Given twice, it is bad usage too.
template <typename T>
CLI::Option* add_checked_option(CLI::App& app, const std::string& name, std::optional<T>& value,
                                std::function<std::optional<T>(const std::string&)> read,
                                const std::string& wanted) {
  return app.add_option_function<std::string>(
      name, [&value, read = std::move(read), name, wanted](const std::string& text) {
        value = read(text);
        if (!value) {
          throw CLI::ValidationError(text.empty() ? name + " needs " + wanted
                                                  : name + " takes " + wanted + ", not " + text);
        }
      });
}
