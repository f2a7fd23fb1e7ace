// The run's start and stop stamps and the elapsed time between them.
#include "run_clock.h"

#include <cmath>
#include <cstdio>

namespace {

// Stamps the start and stop of a run and reports the time between them. Each clock reading is kept
// in run_clock with a flag for its success, and a false flag stops the conversion from being
// called at all. clock_stop needs the reading clock_start left, and converts both times afresh
// into day numbers for split_elapsed.
bool local_of(const clock_source& source, bool read, std::int64_t time, local_time& local) {
  return read && source.to_local(time, local);
}

bool julian_day_of(const clock_source& source, bool read, std::int64_t time, double& day) {
  local_time local;
  if (!local_of(source, read, time, local)) {
    return false;
  }
  day = julian_day(local);
  return true;
}

}  // namespace

double julian_day(const local_time& local) {
  const double hours = (local.minute / 60.0 + local.hour) + local.second / 3600.0;
  std::int64_t year = local.year;
  std::int64_t month = local.month;
  // January and February count as months 13 and 14 of the year before, which puts the leap day at
  // the end of the counted year.
  if (month < 3) {
    year = year - 1;
    month = month + 12;
  }
  const auto y = static_cast<double>(year);
  const auto m = static_cast<double>(month);
  // Noon on 2000-01-01 counts as month 13 of 1999: a = 428, b = 730134, s = 730563, g = 2 - 19 + 4
  // = -13, and the result is 2451545.0.
  const double a = std::floor((m + 1.0) * 30.6001);
  const double b = std::floor(y * 365.25);
  const double s = (a + b) + local.day;
  const double g = (2.0 - std::floor(y / 100.0)) + std::floor(y / 400.0);
  return ((s + g) + 1720994.5) + hours / 24.0;
}

bool split_elapsed(double start_day, double stop_day, elapsed_time& elapsed) {
  const double e = stop_day - start_day;
  const double tot = e * 86400.0;
  const double hours = e * 24.0;
  // Written as a negated test so that a NaN is refused too. It must precede the cast, which is
  // undefined for a value outside 32 bits.
  if (!(std::fabs(hours) < 2147483648.0)) {
    return false;
  }
  // The casts cut towards zero: 0.0625 days is 1.5 hours, giving 1 h, then 90 - 60 = 30 min, then
  // 0 s. A stop before the start gives negative parts, here -1 and -30.
  elapsed.hours = static_cast<std::int32_t>(hours);
  elapsed.minutes = static_cast<std::int32_t>(e * 1440.0 - elapsed.hours * 60.0);
  elapsed.seconds = (tot - elapsed.hours * 3600.0) - elapsed.minutes * 60.0;
  elapsed.total_seconds = tot;
  return true;
}

void print_stamp(const clock_source& source, bool read, std::int64_t time) {
  local_time t;
  if (!local_of(source, read, time, t)) {
    std::fputs("unknown", stdout);
    return;
  }
  std::printf("%04lld-%02d-%02d %02d:%02d:%02d", static_cast<long long>(t.year), t.month, t.day,
              t.hour, t.minute, t.second);
}

void clock_start(run_clock& clock) {
  clock.start_read = clock.source.now(clock.start_time);
  std::fputs("Start time: ", stdout);
  print_stamp(clock.source, clock.start_read, clock.start_time);
  std::fputs("\n\n", stdout);
}

void clock_stop(run_clock& clock) {
  // Read before anything is printed, so the report's own output adds nothing to the elapsed time.
  clock.stop_read = clock.source.now(clock.stop_time);
  std::fputs("Stop time:  ", stdout);
  print_stamp(clock.source, clock.stop_read, clock.stop_time);

  double start_day = 0.0;
  double stop_day = 0.0;
  elapsed_time elapsed;
  if (julian_day_of(clock.source, clock.start_read, clock.start_time, start_day) &&
      julian_day_of(clock.source, clock.stop_read, clock.stop_time, stop_day) &&
      split_elapsed(start_day, stop_day, elapsed)) {
    std::printf("\n\nElapsed clock time: %6d h %6d m %8.3f s ; %12.3f tot seconds\n", elapsed.hours,
                elapsed.minutes, elapsed.seconds, elapsed.total_seconds);
  } else {
    std::fputs("\n\nElapsed clock time: unknown (the clock could not be read or converted)\n",
               stdout);
  }
}
