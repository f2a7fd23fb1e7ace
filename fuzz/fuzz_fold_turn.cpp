// The paper-folding sequence and the dragon walk built on it.
//
// Input: k (4 bytes), the order n (1 byte, -5 ... 12), c (8 bytes, any bit
// pattern; the walk is made when c is finite, nonzero and small enough that
// no point overflows). Properties:
//  - fold_turn(k) for k >= 1 equals the closed form: with the factors of two
//    stripped, q = k / 2^v, the turn is 0 when q mod 4 = 1 and 1 when 3;
//  - dragon_setup gives 2^(n+5) segments (1 when n + 5 <= 0) and starts at
//    the origin with k = 1;
//  - walking k = 1 ... segment_count - 1 with dragon_transition(fold_turn(k)):
//    the heading turns a quarter (clockwise for turn 0), the point moves
//    exactly when the turn differs from the previous one (the start state
//    stands for a previous turn 0), every move is two_c along the new
//    heading, so consecutive different points lie two_c apart along one
//    axis, and no point is visited twice (the start point included).
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

#include "dragon_path.h"
#include "fuzz_check.h"
#include "run_ended.h"
#include "visited_points.h"

namespace {

std::int32_t closed_form_turn(std::int32_t k) {
  const auto bits = static_cast<std::uint32_t>(k);
  const std::uint32_t q = bits >> std::countr_zero(bits);
  return q % 4 == 1 ? 0 : 1;
}

void walk(std::int32_t n, double c) {
  const dragon_params params{n, c, 0};
  dragon_state s = dragon_setup(params);
  const std::int32_t count = n + 5 > 0 ? std::int32_t{1} << (n + 5) : 1;
  FUZZ_CHECK(s.segment_count == count, "segment_count is not 2^(n+5)");
  FUZZ_CHECK(s.k == 1 && s.x_mm == 0.0 && s.y_mm == 0.0, "the walk does not start at the origin");
  FUZZ_CHECK(same_bits(s.two_c, c * 2.0), "two_c is not 2c");

  // Every point the walk moves to, the start included; kept between inputs
  // so its storage is allocated once.
  static visited_points visited;
  visited.clear();
  visited.add(s.x_mm, s.y_mm);
  std::int32_t previous_turn = 0;
  for (std::int32_t k = 1; k < s.segment_count; ++k) {
    const std::int32_t turn = fold_turn(k);
    FUZZ_CHECK(turn == closed_form_turn(k), "fold_turn differs from the closed form");
    const double x = s.x_mm;
    const double y = s.y_mm;
    const std::int32_t heading = s.heading;
    dragon_transition(s, turn);

    FUZZ_CHECK(s.heading == (turn == 0 ? (heading + 3) % 4 : (heading + 1) % 4),
               "the heading did not turn a quarter the way of the turn");
    const bool moved = s.x_mm != x || s.y_mm != y;
    FUZZ_CHECK(moved == (turn != previous_turn),
               "the point moved although the turn repeats the previous one, or stayed although "
               "it undoes it");
    previous_turn = turn;
    if (!moved) {
      continue;
    }
    // Headings: 0 +Y, 1 -X, 2 -Y, 3 +X.
    const double want_x = s.heading == 3 ? x + s.two_c : s.heading == 1 ? x - s.two_c : x;
    const double want_y = s.heading == 0 ? y + s.two_c : s.heading == 2 ? y - s.two_c : y;
    FUZZ_CHECK(s.x_mm == want_x && s.y_mm == want_y, "the move is not two_c along the new heading");
    visited.add(s.x_mm, s.y_mm);
  }
  FUZZ_CHECK(!visited.any_twice(), "a point of the curve is visited twice");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  require_throwing_end_run();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::uint8_t bytes[13] = {};
  std::memcpy(bytes, data, size < sizeof bytes ? size : sizeof bytes);

  std::uint32_t raw_k = 0;
  std::memcpy(&raw_k, bytes, sizeof raw_k);
  const auto k = static_cast<std::int32_t>(raw_k & 0x7FFFFFFFU);
  if (k >= 1) {
    FUZZ_CHECK(fold_turn(k) == closed_form_turn(k), "fold_turn differs from the closed form");
  }

  const std::int32_t n = static_cast<std::int32_t>(bytes[4] % 18) - 5;
  double c = 0.0;
  std::memcpy(&c, bytes + 5, sizeof c);
  // 2c times the walk's widest reach (2^10 moves at order 12) stays finite.
  constexpr double largest_c = std::numeric_limits<double>::max() / 4096.0;
  if (std::isfinite(c) && c != 0.0 && std::fabs(c) <= largest_c) {
    walk(n, c);
  }
  return 0;
}
