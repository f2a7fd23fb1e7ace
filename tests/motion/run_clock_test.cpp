// The run clock's day numbers, stamps and elapsed time.
#include "run_clock.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

#include "central_european_time.h"

namespace {

// Fills the fields in declaration order and checks nothing, so a day or hour outside its range
// would pass through as given.
local_time at(std::int64_t year, int month, int day, int hour, int minute, int second) {
  return {year, month, day, hour, minute, second};
}

// Runs both stamps through julian_day and split_elapsed, as one line the tables can compare. When
// split_elapsed returns false the parts in e are not read.
std::string elapsed_line(const local_time& start, const local_time& stop) {
  elapsed_time e;
  if (!split_elapsed(julian_day(start), julian_day(stop), e)) {
    return "unknown";
  }
  char line[128];
  std::snprintf(line, sizeof line, "%d h %d m %.3f s ; %.3f tot", e.hours, e.minutes, e.seconds,
                e.total_seconds);
  return line;
}

}  // namespace

// A Julian day begins at noon, so midnight falls on a half. Whole and half days are exact in a
// double, which allows comparing with EXPECT_EQ.
TEST(JulianDay, NoonIsWholeAndMidnightAHalf) {
  EXPECT_EQ(julian_day(at(2000, 1, 1, 12, 0, 0)), 2451545.0);
  EXPECT_EQ(julian_day(at(2026, 12, 16, 0, 0, 0)), 2461390.5);
  EXPECT_EQ(julian_day(at(1970, 1, 1, 0, 0, 0)), 2440587.5);
}

// Both stamps have the same time of day, so the difference is a whole number of days. 1900 and
// 2100 divide by 100 but not by 400 and have no 29 February; 2000 has one.
TEST(JulianDay, LeapYearsFollowTheGregorianRule) {
  struct row {
    std::int64_t year;
    double days_from_28_february_to_1_march;
  };
  for (const row& c : {row{2023, 1.0}, row{2024, 2.0}, row{1900, 1.0}, row{2000, 2.0}, row{2100, 1.0}}) {
    EXPECT_EQ(julian_day(at(c.year, 3, 1, 9, 30, 0)) - julian_day(at(c.year, 2, 28, 9, 30, 0)),
              c.days_from_28_february_to_1_march)
        << c.year;
  }
}

TEST(ElapsedTime, SplitsTheDifferenceOfLocalDayNumbers) {
  struct row {
    local_time start, stop;
    const char* line;
  };
  // Day numbers near 2.46 million are doubles spaced about 40 microseconds apart, so a difference
  // of one minute can come out just under it: the minutes are then cut to 0 and the seconds print
  // as 60.000. With the clock set back by 90 s each part carries the sign: -1 m and -30 s.
  for (const row& c : {
           row{at(2026, 5, 4, 10, 0, 0), at(2026, 5, 4, 10, 0, 0), "0 h 0 m 0.000 s ; 0.000 tot"},
           row{at(2026, 5, 4, 10, 0, 0), at(2026, 5, 4, 10, 0, 1), "0 h 0 m 1.000 s ; 1.000 tot"},
           row{at(2026, 5, 4, 10, 1, 30), at(2026, 5, 4, 10, 0, 0),
               "0 h -1 m -30.000 s ; -90.000 tot"},  // clock set back
           row{at(2026, 5, 4, 10, 0, 0), at(2026, 5, 5, 10, 0, 1), "24 h 0 m 1.000 s ; 86401.000 tot"},
           row{at(2026, 12, 31, 23, 59, 30), at(2027, 1, 1, 0, 0, 15), "0 h 0 m 45.000 s ; 45.000 tot"},
           row{at(2026, 4, 30, 23, 59, 59), at(2026, 5, 1, 0, 0, 9), "0 h 0 m 10.000 s ; 10.000 tot"},
           // Whole minutes and hours: the rounding of the two day numbers
           // decides between the two forms (figures from an independent
           // evaluation of the same double arithmetic).
           row{at(2026, 5, 4, 10, 0, 0), at(2026, 5, 4, 10, 1, 0), "0 h 0 m 60.000 s ; 60.000 tot"},
           row{at(2026, 5, 4, 10, 1, 0), at(2026, 5, 4, 10, 2, 0), "0 h 1 m 0.000 s ; 60.000 tot"},
           row{at(2026, 5, 4, 1, 0, 0), at(2026, 5, 4, 2, 0, 0), "1 h 0 m 0.000 s ; 3600.000 tot"},
           row{at(2026, 5, 4, 2, 0, 0), at(2026, 5, 4, 3, 0, 0), "0 h 59 m 60.000 s ; 3600.000 tot"},
           row{at(2024, 2, 28, 23, 0, 0), at(2024, 2, 29, 1, 0, 0), "1 h 59 m 60.000 s ; 7200.000 tot"},
           row{at(2023, 2, 28, 23, 59, 0), at(2023, 3, 1, 0, 1, 0), "0 h 1 m 60.000 s ; 120.000 tot"},
       }) {
    EXPECT_EQ(elapsed_line(c.start, c.stop), c.line)
        << c.start.hour << ":" << c.start.minute << ":" << c.start.second;
  }
}

// Some 298000 years are about 2.6 billion hours, more than the 2147483647 a 32-bit int holds.
TEST(ElapsedTime, HoursThatDoNotFitAreReportedNotWrapped) {
  EXPECT_EQ(elapsed_line(at(2026, 1, 1, 0, 0, 0), at(300000, 1, 1, 0, 0, 0)), "unknown");
}

namespace {

// A fake clock: each reading gives the next of these times.
std::int64_t fake_times[2];
int fake_readings = 0;
// A negative time plays a clock that cannot be read: the reading still counts, so the next call
// moves on to the other time.
bool fake_now(std::int64_t& seconds) {
  seconds = fake_times[fake_readings++ % 2];
  return seconds >= 0;
}
// 999 plays a time that reads well but cannot be converted.
bool fake_to_local(std::int64_t seconds, local_time& local) {
  if (seconds == 999) {
    return false;
  }
  // Local time is UTC+1 with no daylight saving, counted by hand.
  const std::int64_t s = seconds + 3600;
  // Days are added to 1 January without carrying into the next month, so the times used must stay
  // within January 1970. For 3723, s is 7323: 2 h, 2 m, 3 s.
  local = at(1970, 1, 1 + static_cast<int>(s / 86400), static_cast<int>(s % 86400 / 3600),
             static_cast<int>(s % 3600 / 60), static_cast<int>(s % 60));
  return true;
}

// The reading count goes back to 0 so that clock_start gets the first time and clock_stop the
// second. This holds as long as each of them reads the clock once.
std::string clock_output(std::int64_t start, std::int64_t stop) {
  fake_times[0] = start;
  fake_times[1] = stop;
  fake_readings = 0;
  run_clock clock;
  clock.source = {fake_now, fake_to_local};
  testing::internal::CaptureStdout();
  clock_start(clock);
  clock_stop(clock);
  return testing::internal::GetCapturedStdout();
}

}  // namespace

TEST(RunClock, PrintsStampsAndTheElapsedLine) {
  EXPECT_EQ(clock_output(0, 3723),
            "Start time: 1970-01-01 01:00:00\n\n"
            "Stop time:  1970-01-01 02:02:03\n\n"
            "Elapsed clock time:      1 h      2 m    3.000 s ;     3723.000 tot seconds\n");
}

// -1 fails at the reading and 999 at the conversion. The other stamp is still printed, but one
// unknown stamp is enough to make the elapsed time unknown.
TEST(RunClock, ATimeThatCannotBeReadOrConvertedIsNeverUsed) {
  EXPECT_EQ(clock_output(-1, 60),
            "Start time: unknown\n\n"
            "Stop time:  1970-01-01 01:01:00\n\n"
            "Elapsed clock time: unknown (the clock could not be read or converted)\n");
  EXPECT_EQ(clock_output(0, 999),
            "Start time: 1970-01-01 01:00:00\n\n"
            "Stop time:  unknown\n\n"
            "Elapsed clock time: unknown (the clock could not be read or converted)\n");
}

TEST(SystemClock, ConvertsUnderTheMachinesTimeZoneRules) {
  // Central European time, 2026-03-29 01:59:59 CET is followed by 03:00:00
  // CEST. The rules are Berlin's, given in the variable itself, so the test
  // needs no time zone data installed on the machine.
  const char* saved = std::getenv("TZ");
  // Copied before setenv, which may invalidate the text getenv points to.
  const std::string saved_tz = saved != nullptr ? saved : "";
  setenv("TZ", central_european_time, 1);
  // Makes the C library take up the changed TZ before the conversions.
  tzset();
  const clock_source system = system_clock_source();
  local_time before;
  local_time after;
  // 1774745999 is 00:59:59 UTC, one second before the clocks go forward at 01:00 UTC.
  ASSERT_TRUE(system.to_local(1774745999, before));
  ASSERT_TRUE(system.to_local(1774746000, after));
  EXPECT_EQ((std::vector<int>{before.month, before.day, before.hour, before.minute, before.second}),
            (std::vector<int>{3, 29, 1, 59, 59}));
  EXPECT_EQ((std::vector<int>{after.month, after.day, after.hour, after.minute, after.second}),
            (std::vector<int>{3, 29, 3, 0, 0}));
  // One second of real time shows as an hour and a second.
  EXPECT_EQ(elapsed_line(before, after), "1 h 0 m 1.000 s ; 3601.000 tot");
  // A variable that was not set is removed rather than set to an empty text, as the two are
  // different states.
  if (saved != nullptr) {
    setenv("TZ", saved_tz.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  // Without this second call the C library could keep the Central European rules for later tests
  // in this process.
  tzset();
}
