// The run clock: local date-and-time stamps at the start and the stop of a
// run, and the elapsed time between them.
//
// The elapsed time is not the difference of the two second counts: each
// time is converted to local calendar time, turned into a Julian day number
// with a fraction of the day, and the difference of the day numbers is
// split into hours, minutes and seconds in double arithmetic. Daylight-
// saving changes during a run and the rounding of day numbers near 2.46
// million (about 40 microseconds apart) therefore show in the report, as
// in "0 h 0 m 60.000 s" for a run of one minute.
#pragma once

#include <cstdint>

// Local calendar time with the full year and the month from 1 to 12.
struct local_time {
  std::int64_t year = 0;
  int month = 0;
  int day = 0;
  int hour = 0;
  int minute = 0;
  int second = 0;
};

// Where the clock reads calendar time (whole seconds since 1970 UTC) and
// how it converts it to local time. Either may fail; a failed result is
// never used. Tests place runs anywhere by handing in their own.
struct clock_source {
  bool (*now)(std::int64_t& seconds);
  bool (*to_local)(std::int64_t seconds, local_time& local);
};

// The machine's clock and time-zone settings.
clock_source system_clock_source();

struct run_clock {
  clock_source source = system_clock_source();
  std::int64_t start_time = 0;
  std::int64_t stop_time = 0;
  bool start_read = false;  // false when the clock could not be read
  bool stop_read = false;
};

// Julian day of a local calendar time: .5 at local midnight, .0 at noon.
double julian_day(const local_time& local);

struct elapsed_time {
  std::int32_t hours = 0;
  std::int32_t minutes = 0;
  double seconds = 0.0;
  double total_seconds = 0.0;
};

// Splits the difference of two Julian days; false when the hours would not
// fit 32 bits (a clock set to another millennium).
bool split_elapsed(double start_day, double stop_day, elapsed_time& elapsed);

// "Start time: " and the stamp, then "\n\n".
void clock_start(run_clock& clock);

// "Stop time:  " and the stamp, then the elapsed-time line.
void clock_stop(run_clock& clock);

// "%04d-%02d-%02d %02d:%02d:%02d", no line end. A time that cannot be read
// or converted prints as "unknown".
void print_stamp(const clock_source& source, bool read, std::int64_t time);
