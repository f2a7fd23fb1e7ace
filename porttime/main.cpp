// porttime: how long one call of the board's library takes, for
// plotpreview's --call-time. Opens the port as the plotters do, then writes
// the spare line 6 low again and again: the spare lines are only ever
// written low, so nothing moves and no level changes. See --help.
#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>

#include "board_output.h"
#include "command_line.h"
#include "digital_output_library.h"
#include "stepper_port.h"

namespace {

const char* const usage_line = "Usage: porttime [--seconds SECONDS]\n";

const char* const help_text =
    "\n"
    "Measures how long one call of the board's library takes on this machine,\n"
    "for plotpreview's --call-time. Sets the port up as spiralplot and\n"
    "dragonplot do, then writes the spare line 6 low again and again for\n"
    "about SECONDS (default 2): the spare lines are only ever written low, so\n"
    "nothing moves and no line changes its level. The writes are timed in 10\n"
    "slices; the time per call is the median slice's, so that a moment of\n"
    "another program's work does not count. It prints the writes made, the\n"
    "time per call and the --call-time to give plotpreview.\n"
    "\n"
    "Run it once on the table's computer with the board attached; on the\n"
    "simulated board it gives the simulated board's figure (BOARDSIM_CALL_US\n"
    "makes each of its calls last that long). With the simulated board's log\n"
    "on (BOARDSIM_LOG), it makes at most 200000 writes, about 4 MB of log,\n"
    "and says that the log's cost is in the figure.\n"
    "\n"
    "  --seconds SECONDS   how long to measure, 0.01 to 3600\n"
    "  --help              shows this text\n"
    "\n"
    "Exit status: 0 the figure was printed; 1 the board refused a write (it\n"
    "reports why on standard error); 2 bad usage.\n";

constexpr int slices = 10;

// With the simulated board's log on, each write adds a line to the log
// (gigabytes in two seconds at the simulated board's speed): the writes are
// bounded, not only the time.
constexpr std::int64_t most_logged_calls = 200000;

using steady = std::chrono::steady_clock;

int usage_error(const std::string& problem) {
  std::fprintf(stderr, "porttime: %s\n%s", problem.c_str(), usage_line);
  return 2;
}

// A finite number of seconds within the bounds, the whole text.
std::optional<double> parse_seconds(const std::string& text) {
  char* end = nullptr;
  const double seconds = std::strtod(text.c_str(), &end);
  if (text.empty() || *end != '\0' || !(seconds >= 0.01 && seconds <= 3600.0)) {
    return std::nullopt;
  }
  return seconds;
}

bool board_log_is_on() {
  const char* log = std::getenv("BOARDSIM_LOG");
  return log != nullptr && *log != '\0';
}

// Writes line 6 low count times; false when the board refused a write.
bool write_spare_line(std::int64_t count) {
  using namespace stepper_port;
  int refused = 0;
  for (std::int64_t i = 0; i < count; ++i) {
    refused |= cbDBitOut(board, port, SPARE_6, 0);
  }
  return refused == 0;
}

struct slice_figure {
  double seconds_per_call = 0.0;
  std::int64_t calls = 0;
  double seconds = 0.0;
};

// Writes for about budget seconds, or most_calls writes if that comes
// first, in batches that grow as the time per call shows itself (doubling
// at most), so that fast calls need few clock reads; a batch is begun only
// if it fits. At least one write.
bool time_slice(double budget, std::int64_t most_calls, slice_figure& figure) {
  std::int64_t batch = 1;
  const steady::time_point start = steady::now();
  while (batch > 0) {
    if (!write_spare_line(batch)) {
      return false;
    }
    figure.calls += batch;
    figure.seconds = std::chrono::duration<double>(steady::now() - start).count();
    // Calls that fit in the rest; twice the batch while the clock has not
    // moved.
    const double fitting = figure.seconds > 0.0
                               ? (budget - figure.seconds) /
                                     (figure.seconds / static_cast<double>(figure.calls))
                               : 2.0 * static_cast<double>(batch);
    batch = fitting < 1.0 ? 0
                          : static_cast<std::int64_t>(std::min(2.0 * static_cast<double>(batch),
                                                               fitting));
    batch = std::min(batch, most_calls - figure.calls);
  }
  figure.seconds_per_call = figure.seconds / static_cast<double>(figure.calls);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::optional<double> seconds;
  CLI::App app;
  set_family_rules(app);
  add_checked_option(app, "--seconds", seconds, {parse_seconds}, "0.01 to 3600");
  const command_line_outcome outcome = parse_command_line(app, argc, argv);
  if (outcome.help) {
    std::fputs(usage_line, stdout);
    std::fputs(help_text, stdout);
    return 0;
  }
  if (!outcome.problem.empty()) {
    return usage_error(outcome.problem);
  }
  const bool logged = board_log_is_on();
  const std::int64_t most_calls_per_slice =
      logged ? most_logged_calls / slices : std::numeric_limits<std::int64_t>::max();

  board_output board;
  stepper_port::port_open(board);
  std::array<slice_figure, slices> figures{};
  std::int64_t calls = 0;
  double spent = 0.0;
  for (slice_figure& figure : figures) {
    if (!time_slice(seconds.value_or(2.0) / slices, most_calls_per_slice, figure)) {
      std::fputs("porttime: the board refused a write of line 6: no call time measured\n",
                 stderr);
      return 1;
    }
    calls += figure.calls;
    spent += figure.seconds;
  }
  std::sort(figures.begin(), figures.end(), [](const slice_figure& a, const slice_figure& b) {
    return a.seconds_per_call < b.seconds_per_call;
  });
  // The median of an even count: the mean of the middle two.
  const double per_call_us =
      (figures[slices / 2 - 1].seconds_per_call + figures[slices / 2].seconds_per_call) / 2.0 * 1e6;
  std::printf("Wrote line 6 low %lld times in %.3f s\n", static_cast<long long>(calls), spent);
  std::printf("Time per board call: %.4g us (the median of %d slices)\n", per_call_us, slices);
  std::printf("For plotpreview: --call-time %.4g\n", per_call_us);
  if (logged) {
    std::printf("The simulated board's log (BOARDSIM_LOG) was on: its cost is in the figure; "
                "the writes stopped at %lld to keep the log small\n",
                static_cast<long long>(most_logged_calls));
  }
  std::fflush(stdout);
  return std::ferror(stdout) != 0 ? 1 : 0;
}
