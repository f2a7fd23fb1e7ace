// The one way a run ends early: a message on standard output, then the
// process ends with status 0. Nothing is written to the port here, so the
// drivers stay as they were.
#pragma once

[[noreturn]] void end_run(const char* message);
