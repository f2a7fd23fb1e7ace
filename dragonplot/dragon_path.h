// The dragon curve: built from the regular paper-folding sequence and drawn
// through the midpoints of its segments, so every move is 2c long and
// parallel to an axis, and no point is visited twice.
//
// For every index k = 1 ... 2^(n+5) - 1 the walk takes the fold turn of k,
// turns the heading a quarter (clockwise for turn 0), and moves the curve
// point by 2c along the new heading exactly when the turn undoes the one
// before it. Every index hands its point to the engine, moved or not.
#pragma once

#include <cstdint>

#include "motion_state.h"
#include "step_engine.h"

struct dragon_params {
  std::int32_t n = 0;      // order
  double c = 0.0;          // half the length of one move, mm
  std::int32_t delay = 0;  // delay units
};

// Headings: 0 is +Y, 1 is -X, 2 is -Y, 3 is +X; +1 is a quarter turn
// counter-clockwise.
struct dragon_state {
  double two_c = 0.0;              // length of one move, mm
  std::int32_t segment_count = 1;  // 2^(n+5); the walk runs k = 1 ... segment_count - 1
  std::int32_t k = 1;
  std::int32_t heading = 1;
  std::int32_t back = 0;           // reverse of the heading before the last turn
  double x_mm = 0.0;               // the curve point
  double y_mm = 0.0;
};

struct dragon_path {
  dragon_params params;
  dragon_state state;
};

// Highest order whose segment count 2^(n+5) fits 32 bits.
inline constexpr std::int32_t max_dragon_order = 25;

// The fold turn of k >= 1: with k = m x q, q odd, 0 when q mod 4 = 1 and 1
// when q mod 4 = 3 (the regular paper-folding sequence).
std::int32_t fold_turn(std::int32_t k);

// One row of the transition table: the new heading and back, and the
// point moved by two_c where the turn undoes the previous one.
void dragon_transition(dragon_state& state, std::int32_t turn);

// "%8d\n": the index reached, shown at once whatever the output is.
void print_dragon_progress(std::int32_t k);

// The curve point of the state in motor steps, x_mm x kx and y_mm x ky:
// the curve starts at the start position, the origin of the steps. Free of
// I/O, like the transition.
step_target dragon_target(const dragon_state& state, double kx, double ky);

// The walk: for k = 1 ... segment_count - 1, a progress line "%8d\n" when k
// is a multiple of 128 (before the turn of k), the turn applied, and the
// curve point to the engine, moved or not. The output decides where the
// writes and waits go.
template <run_output Output>
void dragon_walk_through(Output& out, dragon_state& state, motion_state& motion) {
  while (state.k < state.segment_count) {
    if constexpr (Output::on_the_table) {
      if (state.k % 128 == 0) {
        print_dragon_progress(state.k);
      }
    }
    dragon_transition(state, fold_turn(state.k));
    const step_target target = dragon_target(state, motion.kx, motion.ky);
    step_segment_through(out, motion, target.x, target.y);
    state.k = state.k + 1;
  }
}

// The set-up quantities; the order must not exceed max_dragon_order.
dragon_state dragon_setup(const dragon_params& params);

// The dialogue, the set-up with its check, and the closing line.
std::int32_t dragon_dialogue(dragon_params& params);
void dragon_curve_setup(dragon_path& dragon);
void dragon_closing(const dragon_path& dragon);
