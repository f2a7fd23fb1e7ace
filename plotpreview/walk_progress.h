// A long preview's sign of life. The walk costs about 10 ns a pulse, so a
// run of 10^9 pulses takes some ten seconds to preview and a larger one
// minutes: while it walks, a line on standard error now and then says how
// far it has come. A preview that ends within the first interval prints
// nothing; the report on standard output is never touched.
//
// Cheap enough for every pulse: a count and a test, and a clock read only
// every 2^16 pulses or segments.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

class walk_progress {
 public:
  // Seconds of a monotonic clock, and where a line goes.
  using clock = std::function<double()>;
  using writer = std::function<void(const std::string&)>;

  // The first line this long after the walk's first clock read (its first
  // 2^16 pulses or segments, a millisecond or so), then one each interval.
  static constexpr double first_after_seconds = 2.0;
  static constexpr double interval_seconds = 5.0;
  static constexpr std::int64_t check_mask = (std::int64_t{1} << 16) - 1;

  // The steady clock and standard error.
  walk_progress();
  walk_progress(clock now, writer write);

  void pulse() {
    if ((++pulses_ & check_mask) == 0) {
      check();
    }
  }
  // Many pulses at once (a train along one axis): a check when the count
  // passes a multiple of 2^16.
  void pulses(std::int64_t count) {
    const std::int64_t before = pulses_;
    pulses_ += count;
    if ((before | check_mask) < pulses_) {
      check();
    }
  }
  void segment() {
    if ((++segments_ & check_mask) == 0) {
      check();
    }
  }

  // After the walk: a closing line, if any line was written.
  void finish();

 private:
  void check();
  std::string so_far() const;

  clock now_;
  writer write_;
  double start_ = 0.0;
  double next_ = 0.0;
  bool started_ = false;
  std::int64_t pulses_ = 0;
  std::int64_t segments_ = 0;
  bool written_ = false;
};
