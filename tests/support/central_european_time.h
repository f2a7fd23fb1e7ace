// Central European time with Berlin's daylight-saving rules, as a value of
// TZ: the rules are written in the value itself, so the clock tests need no
// time zone data installed on the machine.
#pragma once

// CET is one hour east of UTC, CEST two; summer time from the last Sunday
// of March, 02:00, to the last Sunday of October, 03:00.
inline constexpr const char* central_european_time = "CET-1CEST,M3.5.0,M10.5.0/3";
