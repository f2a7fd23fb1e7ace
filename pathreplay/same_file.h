// Whether two paths name one file: the same name, another name for it, a
// hard link or a symbolic link; and whether a path names the file behind a
// standard stream. A program checks its output against its inputs and its
// own standard output with them before it writes anything, so that it
// never overwrites what it reads nor writes two documents into one file.
#pragma once

#include <string>

namespace pathreplay {

// True when both name one existing file. A path that names no file (an
// output not yet made), or that cannot be examined, names none.
bool names_same_file(const std::string& a, const std::string& b);

enum class standard_stream { input, output, error };

// True when the path names the file, pipe or device the process's stream
// is open on (/dev/stdout, /proc/self/fd/1, or the file's own name when
// the shell redirected the stream into it). A closed stream, the null
// device, or a path that names no file, gives false.
bool names_standard_stream(const std::string& name, standard_stream stream);

}  // namespace pathreplay
