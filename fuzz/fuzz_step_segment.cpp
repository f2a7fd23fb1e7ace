// The stepping engine, one segment per input, through the recording board.
//
// The input gives the motion state (position, direction levels, delays of
// -3 ... 3 units so the waits stay cheap, pacing total, kx and ky) and the
// target, finite or not. Properties:
//  - the first two writes are X_DIR then Y_DIR, at the axis's level when the
//    difference is >= 0 and the other level otherwise (NaN: the other);
//  - a segment longer than max_segment_steps or of NaN length stops the run
//    through end_run after switching the drivers off, state untouched;
//  - otherwise the pulses are exactly those of the accumulator rule
//    replayed here, X before Y in each sub-step, each axis's count within 1
//    of the exact-arithmetic count, none below a length of 2; the position
//    advances by n unit vectors and every pulse adds one wait of its axis.
// Segments of 10^6 steps or more that the engine would step are skipped to
// keep every run short, and so are those whose waits would add more than a
// few million harmonic terms.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "fuzz_check.h"
#include "board_output.h"
#include "motion_state.h"
#include "pacing_delay.h"
#include "pulse_replay.h"
#include "recording_board.h"
#include "run_ended.h"
#include "step_range.h"
#include "stepper_port.h"

namespace {

// Bytes of the input, taken in order; zeros once they run out.
class input_bytes {
 public:
  input_bytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  std::uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }

  std::uint64_t bits(int count) {
    std::uint64_t value = 0;
    for (int i = 0; i < count; ++i) {
      value |= std::uint64_t{byte()} << (8 * i);
    }
    return value;
  }

  // A double of one of four kinds: any bit pattern (NaN, infinities and
  // subnormals included), a 32-bit integer scaled by 2^-s, one of the edge
  // values, or `near` plus a small fixed-point offset.
  double real(double near) {
    static constexpr double inf = std::numeric_limits<double>::infinity();
    static constexpr double edges[] = {
        0.0,
        -0.0,
        0.5,
        1.0,
        -1.0,
        1.9999999999999998,
        2.0,
        3.0,
        999999.5,
        -999999.0,
        2147483647.0,
        2147483647.5,
        2147483648.0,
        -2147483649.0,
        1.3407807929942596e154,  // about where the square of a difference overflows
        1.5e-162,                // about where it underflows
        std::numeric_limits<double>::max(),
        std::numeric_limits<double>::lowest(),
        std::numeric_limits<double>::min(),
        std::numeric_limits<double>::denorm_min(),
        inf,
        -inf,
        std::numeric_limits<double>::quiet_NaN(),
        -std::numeric_limits<double>::quiet_NaN(),
    };
    switch (byte() % 4) {
      case 0: {
        double value = 0.0;
        const std::uint64_t pattern = bits(8);
        std::memcpy(&value, &pattern, sizeof value);
        return value;
      }
      case 1: {
        const auto whole = static_cast<std::int32_t>(static_cast<std::uint32_t>(bits(4)));
        return std::ldexp(static_cast<double>(whole), -(byte() % 32));
      }
      case 2:
        return edges[byte() % std::size(edges)];
      default: {
        const auto offset = static_cast<std::int16_t>(static_cast<std::uint16_t>(bits(2)));
        return near + std::ldexp(static_cast<double>(offset), -(byte() % 16));
      }
    }
  }

  std::int32_t small_delay() { return static_cast<std::int32_t>(byte() % 7) - 3; }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

// Skipped: an engine segment this long or longer ...
constexpr double longest_checked_segment = 1e6;
// ... or one whose waits would add more harmonic terms than this.
constexpr double most_wait_terms = 6e6;

bool same_state(const motion_state& a, const motion_state& b) {
  return same_bits(a.kx, b.kx) && same_bits(a.ky, b.ky) && a.delay_x == b.delay_x &&
         a.delay_y == b.delay_y && same_bits(a.pos_x, b.pos_x) && same_bits(a.pos_y, b.pos_y) &&
         a.dir_x == b.dir_x && a.dir_y == b.dir_y && same_bits(a.pacing_total, b.pacing_total);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  require_throwing_end_run();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  input_bytes in(data, size);
  motion_state state;
  state.pos_x = in.real(0.0);
  state.pos_y = in.real(0.0);
  const double target_x = in.real(state.pos_x);
  const double target_y = in.real(state.pos_y);
  state.delay_x = in.small_delay();
  state.delay_y = in.small_delay();
  const std::uint8_t levels = in.byte();
  state.dir_x = levels & 1;
  state.dir_y = (levels >> 1) & 1;
  state.pacing_total = in.real(0.0);
  state.kx = in.real(1.0);
  state.ky = in.real(1.0);

  const double dx = target_x - state.pos_x;
  const double dy = target_y - state.pos_y;
  const double length = std::sqrt(dy * dy + dx * dx);
  const bool stops = !(length <= max_segment_steps);
  if (!stops) {
    const double terms = std::trunc(length) * pacing_terms_per_unit *
                         (std::max(state.delay_x, 0) + std::max(state.delay_y, 0));
    if (length >= longest_checked_segment || terms > most_wait_terms) {
      return -1;  // not stepped, and kept out of the corpus
    }
  }

  const motion_state before = state;
  recording_board::clear();
  bool ended = false;
  try {
    step_segment(state, target_x, target_y);
  } catch (const run_ended& end) {
    ended = true;
    FUZZ_CHECK(!end.message.empty(), "the engine ended the run without a message");
  }
  const std::vector<board_call>& calls = recording_board::calls();

  using namespace stepper_port;
  const int level_x = dx >= 0.0 ? before.dir_x : 1 - before.dir_x;
  const int level_y = dy >= 0.0 ? before.dir_y : 1 - before.dir_y;
  FUZZ_CHECK(calls.size() >= 2 && is_port_write(calls[0], X_DIR, level_x) &&
                 is_port_write(calls[1], Y_DIR, level_y),
             "the segment does not begin with X_DIR then Y_DIR at the direction levels");

  if (stops) {
    FUZZ_CHECK(ended, "a segment too long or of NaN length did not stop the run");
    static constexpr int off[][2] = {{X_ON, 0}, {Y_ON, 0}, {0, 0}, {1, 0}, {2, 0},
                                     {3, 0},    {4, 0},    {5, 0}, {6, 0}, {7, 0}};
    FUZZ_CHECK(calls.size() == 2 + std::size(off), "stopping wrote another number of lines");
    for (std::size_t i = 0; i < std::size(off); ++i) {
      FUZZ_CHECK(is_port_write(calls[2 + i], off[i][0], off[i][1]),
                 "stopping did not switch the drivers off, then all lines low, in order");
    }
    FUZZ_CHECK(same_state(state, before), "stopping changed the motion state");
    return 0;
  }

  FUZZ_CHECK(!ended, "an ordinary segment ended the run");
  const auto n = static_cast<std::int32_t>(length);
  double ux = 0.0;
  double uy = 0.0;
  if (length > 0.0) {
    ux = dx / length;
    uy = dy / length;
  }
  const pulse_replay rule = replay_pulses(n, std::fabs(ux), std::fabs(uy), before, calls, 2);
  FUZZ_CHECK(rule.writes_match,
             "the pulses differ from the accumulator rule (lines, order, shape or number)");
  FUZZ_CHECK(std::fabs(rule.count_x - exact_pulse_count(n - 1, std::fabs(ux))) <= 1.0,
             "X pulses more than 1 away from the exact count");
  FUZZ_CHECK(std::fabs(rule.count_y - exact_pulse_count(n - 1, std::fabs(uy))) <= 1.0,
             "Y pulses more than 1 away from the exact count");
  FUZZ_CHECK(n >= 2 || calls.size() == 2, "a segment shorter than 2 steps pulsed");

  FUZZ_CHECK(same_bits(state.pos_x, before.pos_x + static_cast<double>(n) * ux),
             "X position did not advance by n unit vectors");
  FUZZ_CHECK(same_bits(state.pos_y, before.pos_y + static_cast<double>(n) * uy),
             "Y position did not advance by n unit vectors");
  FUZZ_CHECK(same_bits(state.pacing_total, rule.pacing_total) ||
                 (std::isnan(state.pacing_total) && std::isnan(rule.pacing_total)),
             "the pacing total is not one wait of the axis's delay per pulse");

  motion_state rest = state;
  rest.pos_x = before.pos_x;
  rest.pos_y = before.pos_y;
  rest.pacing_total = before.pacing_total;
  FUZZ_CHECK(same_state(rest, before), "the segment changed kx, ky, a delay or a level");
  return 0;
}
