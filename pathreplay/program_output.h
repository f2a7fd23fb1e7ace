// The ends that pathreplay and plotpreview share: a failure's message and
// status, the picture's file and the check that standard output took all
// that was printed.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <string_view>

#include "millimetres.h"
#include "replay.h"

namespace pathreplay {

// Flushes what standard output holds, prints "PROGRAM: MESSAGE" on
// standard error and ends the process with status 1.
[[noreturn]] void fail(const char* program, const std::string& message);

// Writes the file `name`, made or emptied first, through `write`, or ends
// with fail, calling it `what` ("the picture path.svg"), when it cannot be
// written (a FIFO that no process reads included: the program does not
// wait for one). When memory runs out while writing, the file is removed,
// so no half file stays, and std::bad_alloc goes on.
void write_output_file(const char* program, const std::string& name, const std::string& what,
                       const std::function<void(std::FILE*)>& write);

// Draws the path into the file `name`, made or emptied first, or ends with
// fail when it cannot be written (a FIFO that no process reads included:
// the program does not wait for one). When memory runs out while drawing,
// the file is removed, so no half picture stays, and std::bad_alloc goes on.
// The path must be one that picture_fault_of accepts.
void write_svg(const char* program, const std::string& name, const step_path& path,
               mm_per_step scale, std::string_view title);

// Flushes standard output; ends with fail, naming `what` was printed, when
// it could not be written whole (a full disk, say).
void finish_standard_output(const char* program, const char* what);

}  // namespace pathreplay
