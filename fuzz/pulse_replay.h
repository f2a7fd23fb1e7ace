// The accumulator rule of the stepping engine, replayed independently of
// it against the writes the recording board kept. Kept out of the fuzz
// targets' coverage instrumentation: it is the model, not the code under
// test.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "motion_state.h"
#include "recording_board.h"

// True when the call is cbDBitOut(board 0, port 10, line, level).
bool is_port_write(const board_call& call, int line, int level);

struct pulse_replay {
  bool writes_match = true;  // the recorded pulses are exactly the replayed ones
  double count_x = 0.0;
  double count_y = 0.0;
  double pacing_total = 0.0;  // the total after one wait per replayed pulse
};

// n - 1 sub-steps of |ux| and |uy|: an axis pulses when its sum exceeds 1.0
// strictly and then loses 1.0, X before Y; a pulse is (line, 1) then
// (line, 0) and adds one wait of its axis's delay, r then (r + total) + r.
// Compares with the writes from index `from` on, and nothing may follow.
pulse_replay replay_pulses(std::int32_t n, double abs_ux, double abs_uy, const motion_state& before,
                           const std::vector<board_call>& calls, std::size_t from);

// The pulses of m sub-steps of a in exact arithmetic: the whole numbers
// below m * a, 0 excluded (0 when m * a <= 0).
double exact_pulse_count(std::int32_t m, double a);
