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
#include <string>
#include <string_view>

#include "board_output.h"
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
    "makes each of its calls last that long).\n"
    "\n"
    "  --seconds SECONDS   how long to measure, 0.01 to 3600\n"
    "  --help              shows this text\n"
    "\n"
    "Exit status: 0 the figure was printed; 1 the board refused a write (it\n"
    "reports why on standard error); 2 bad usage.\n";

constexpr int slices = 10;

using steady = std::chrono::steady_clock;

int usage_error(const std::string& problem) {
  std::fprintf(stderr, "porttime: %s\n%s", problem.c_str(), usage_line);
  return 2;
}

// A finite number of seconds within the bounds, the whole text.
bool parse_seconds(const char* text, double& seconds) {
  char* end = nullptr;
  seconds = std::strtod(text, &end);
  return *text != '\0' && *end == '\0' && seconds >= 0.01 && seconds <= 3600.0;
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

// Writes for about budget seconds, in batches that grow as the time per
// call shows itself (doubling at most), so that fast calls need few clock
// reads; a batch is begun only if it fits. At least one write.
bool time_slice(double budget, slice_figure& figure) {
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
  }
  figure.seconds_per_call = figure.seconds / static_cast<double>(figure.calls);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  double seconds = 2.0;
  for (int i = 1; i < argc; ++i) {
    const std::string_view word = argv[i];
    if (word == "--help" || word == "-h") {
      std::fputs(usage_line, stdout);
      std::fputs(help_text, stdout);
      return 0;
    }
    if (word != "--seconds") {
      return usage_error("unknown argument " + std::string(word));
    }
    if (i + 1 == argc) {
      return usage_error("--seconds needs a value");
    }
    if (!parse_seconds(argv[++i], seconds)) {
      return usage_error(std::string("--seconds takes 0.01 to 3600, not ") + argv[i]);
    }
  }

  board_output board;
  stepper_port::port_open(board);
  std::array<slice_figure, slices> figures{};
  std::int64_t calls = 0;
  double spent = 0.0;
  for (slice_figure& figure : figures) {
    if (!time_slice(seconds / slices, figure)) {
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
  std::fflush(stdout);
  return std::ferror(stdout) != 0 ? 1 : 0;
}
