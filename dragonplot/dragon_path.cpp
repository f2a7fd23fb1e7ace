// The dragon curve's dialogue, set-up, walk geometry, progress and closing lines.
#include "dragon_path.h"

#include <cstdio>

#include "console_input.h"
#include "delay_prompt.h"
#include "run_exit.h"

std::int32_t dragon_dialogue(dragon_params& params) {
  std::fputs("\nDragon Curve\n\n", stdout);
  params.n = ask_int32("Input Dragon Curve order n (int 5): ");
  params.c = ask_double("\nInput c (float 0.75 mm): ");
  params.delay = ask_stepper_delay();

  std::fputs("\n\n", stdout);
  std::printf("Dragon curve order:  %6d\n", params.n);
  std::printf("c:                    %9.3lf mm\n", params.c);
  echo_stepper_delay(params.delay);
  return params.delay;
}

std::int32_t fold_turn(std::int32_t k) {
  // 4m reaches 2^31 for k = 2^29: the remainders are taken in 64 bits.
  const std::int64_t index = k;
  std::int64_t m = 1;
  std::int64_t r1 = 0;
  std::int64_t r2 = 0;
  do {
    r1 = (index - m) % (4 * m);
    r2 = (index + m) % (4 * m);
    m = 2 * m;
  } while (r1 != 0 && r2 != 0);
  return r1 == 0 ? 0 : 1;
}

namespace {

// A move of the curve point, in units of two_c along X and Y.
struct point_move {
  int x;
  int y;
};

// The transition table, one row per heading: the value of `back` tested,
// then the move for turn 0 and turn 1 when back holds that value, and when
// it holds the other one. The new heading is a quarter turn clockwise for
// turn 0 and counter-clockwise for turn 1; the new back is the old heading
// reversed.
struct transition_row {
  std::int32_t back_tested;
  point_move when_tested[2];
  point_move otherwise[2];
};

constexpr point_move none{0, 0};
constexpr transition_row transitions[4] = {
    {1, {{+1, 0}, none}, {none, {-1, 0}}},  // heading 0 (+Y)
    {0, {none, {0, -1}}, {{0, +1}, none}},  // heading 1 (-X)
    {1, {none, {+1, 0}}, {{-1, 0}, none}},  // heading 2 (-Y)
    {0, {{0, -1}, none}, {none, {0, +1}}},  // heading 3 (+X)
};

double moved(double coordinate, int direction, double two_c) {
  if (direction > 0) {
    return coordinate + two_c;
  }
  if (direction < 0) {
    return coordinate - two_c;
  }
  return coordinate;
}

}  // namespace

void dragon_transition(dragon_state& s, std::int32_t turn) {
  const transition_row& row = transitions[s.heading];
  const point_move move = s.back == row.back_tested ? row.when_tested[turn] : row.otherwise[turn];
  s.x_mm = moved(s.x_mm, move.x, s.two_c);
  s.y_mm = moved(s.y_mm, move.y, s.two_c);
  s.back = (s.heading + 2) % 4;
  s.heading = turn == 0 ? (s.heading + 3) % 4 : (s.heading + 1) % 4;
}

dragon_state dragon_setup(const dragon_params& params) {
  dragon_state state;
  state.heading = 1;
  state.back = 0;
  state.x_mm = 0.0;
  state.y_mm = 0.0;
  state.two_c = params.c * 2.0;
  state.segment_count = 1;
  for (std::int32_t doubling = 0; doubling < params.n + 5; ++doubling) {
    state.segment_count = state.segment_count * 2;
  }
  state.k = 1;
  return state;
}

void dragon_curve_setup(dragon_path& dragon) {
  if (dragon.params.n > max_dragon_order) {
    end_run(
        "\n\nDragon curve order too large: the largest order is 25. "
        "Program terminated.\n\n");
  }
  dragon.state = dragon_setup(dragon.params);
  std::fputs("\n", stdout);
}

step_target dragon_target(const dragon_state& s, double kx, double ky) {
  return {s.x_mm * kx, s.y_mm * ky};
}

void print_dragon_progress(std::int32_t k) {
  std::printf("%8d\n", k);
  // Shown as the tool gets there, also when the output goes to a pipe or a
  // file rather than a console.
  std::fflush(stdout);
}

void dragon_closing(const dragon_path& dragon) {
  print_dragon_progress(dragon.state.k);
  std::fputs("\n", stdout);
}
