// Whether two paths name one file: the same name, another name for it, a
// hard link or a symbolic link. A program checks its output against its
// inputs with it before it writes anything, so that it never overwrites
// what it reads.
#pragma once

#include <string>

namespace pathreplay {

// True when both name one existing file. A path that names no file (an
// output not yet made), or that cannot be examined, names none.
bool names_same_file(const std::string& a, const std::string& b);

}  // namespace pathreplay
