// A plotter's console output with what depends on the clock taken out, so
// runs at different times compare equal.
#pragma once

#include <string>

// The start and stop stamps become "<stamp>", the figures of the
// elapsed-time line and a planned run's actual duration "<elapsed>";
// everything else is kept, line ends included.
std::string without_clock(const std::string& output);
