// The programs' options through CLI11: the family's help, usage and bad-usage message.
#include "command_line.h"

void set_family_rules(CLI::App& app) {
  app.set_help_flag("-h,--help");
  app.allow_windows_style_options(false);
}

// Parse errors don't leave this function: they become the outcome's problem text. CallForHelp
// derives from ParseError, so it must be caught first, or a request for help would be reported as
// bad usage.
command_line_outcome parse_command_line(CLI::App& app, int argc, const char* const* argv) {
  command_line_outcome outcome;
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp&) {
    outcome.help = true;
  } catch (const CLI::ParseError& error) {
    outcome.problem = error.what();
  }
  return outcome;
}

std::optional<std::string> file_name_text(const std::string& text) {
  return text.empty() ? std::nullopt : std::optional<std::string>(text);
}
