// Why a calibration file whose field is "missing or not a number" may be
// so: the ways a Windows editor saves the six numbers in a form that the
// reading cannot take, named so the operator knows what to change.
#pragma once

#include <cstdio>
#include <string_view>

// The likely cause from the file's first bytes and the character where the
// reading stopped (EOF at the end of the file), or null when none of them
// stands out:
// - UTF-16 ("Unicode"): a UTF-16 byte-order mark, or a stop at a zero byte;
// - a UTF-8 byte-order mark at the start;
// - a comma where a number was expected: a decimal comma, or commas
//   between the numbers.
const char* likely_config_text_fault(std::string_view file_start, int stopped_at);

// The same for an open file whose reading has just stopped at a field that
// did not scan: looks at the next character, then at the file's start.
const char* likely_config_text_fault(std::FILE* file);
