// The stepping engine's accumulator rule, replayed apart from the engine.
#include "pulse_replay.h"

#include <cmath>

#include "pacing_delay.h"
#include "stepper_port.h"

bool is_port_write(const board_call& call, int line, int level) {
  return call.called == board_call::function::bit_out && call.args[0] == stepper_port::board &&
         call.args[1] == stepper_port::port && call.args[2] == line && call.args[3] == level;
}

pulse_replay replay_pulses(std::int32_t n, double abs_ux, double abs_uy, const motion_state& before,
                           const std::vector<board_call>& calls, std::size_t from) {
  pulse_replay result;
  result.pacing_total = before.pacing_total;
  const double wait_x = pacing_delay(before.delay_x * pacing_terms_per_unit);
  const double wait_y = pacing_delay(before.delay_y * pacing_terms_per_unit);
  std::size_t next = from;
  auto pulse = [&](int line, double wait, double& count) {
    // The bound on next + 1 is tested before either write is read, so a recording that ends
    // mid-pulse is a mismatch, and once false the result stays false.
    result.writes_match = result.writes_match && next + 1 < calls.size() &&
                          is_port_write(calls[next], line, 1) &&
                          is_port_write(calls[next + 1], line, 0);
    next += 2;
    count += 1.0;
    // The caller compares this total bit for bit, so regrouping the additions could round
    // differently and fail.
    result.pacing_total = (wait + result.pacing_total) + wait;
  };
  double sum_x = 0.0;
  double sum_y = 0.0;
  // A mismatch ends the replay early and leaves the counts and total partial, so they mean
  // something only while writes_match holds.
  for (std::int32_t i = 1; i < n && result.writes_match; ++i) {
    sum_x = sum_x + abs_ux;
    sum_y = sum_y + abs_uy;
    // With abs_ux 0.5 the sums run 0.5, 1.0, 1.5: the first pulse comes at the third sub-step and
    // 0.5 carries over.
    if (sum_x > 1.0) {
      sum_x = sum_x - 1.0;
      pulse(stepper_port::X_STEP, wait_x, result.count_x);
    }
    if (sum_y > 1.0) {
      sum_y = sum_y - 1.0;
      pulse(stepper_port::Y_STEP, wait_y, result.count_y);
    }
  }
  result.writes_match = result.writes_match && next == calls.size();
  return result;
}

double exact_pulse_count(std::int32_t m, double a) {
  const double product = static_cast<double>(m) * a;
  // Ceil minus one leaves out a whole product itself: 4 * 0.5 = 2 gives 1, 2.5 gives 2.
  return product > 0.0 ? std::ceil(product) - 1.0 : 0.0;
}
