// Whether two names lead to one file, so that an output never overwrites
// an input. A name that leads nowhere (yet) is no file of the other.
#pragma once

#include <string>

bool names_same_file(const std::string& one, const std::string& other);

// A name that leads to the file behind standard input, where the platform
// has one ("/dev/stdin"); empty otherwise.
std::string standard_input_name();
