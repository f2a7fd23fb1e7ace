// The one way a run ends early: a message on standard output, then the
// process ends. Nothing is written to the port here, so the drivers stay as
// they were.
//
// A plotter's early ends have exit status 0, like every way out of it. A
// program that only looks at a run (the preview) chooses another status
// once, at its start, so that scripts can tell a refused run from a report.
#pragma once

#include <string>

[[noreturn]] void end_run(const char* message);

// The exit status of every later end_run; 0 until a program sets it.
void set_early_end_status(int status);

// What end_run does instead once the operator has asked for a stop
// (stop_request.h): the prompt that ended at the interrupt prints this
// message and ends with this status. A program that catches no interrupt
// never sets it.
void set_interrupted_end(int status, std::string message);
