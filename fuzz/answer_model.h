// What a stream of answers should give, worked out from the bytes alone, so
// the fuzz targets can hold the reading code to it.
//
// Integers are parsed here independently: optional white space (isspace),
// an optional sign, the longest run of decimal digits; beyond the signed
// 32-bit range the answer is out of range; a sign without digits is taken
// and the answer is not a number; a sign and digits of more than
// longest_number_text characters are too long, the first character too many
// taken. Real answers are "%lf" by definition, bounded by a field width one
// beyond the longest number, so their model is fscanf on a fresh stream over
// the same remaining bytes: it tells the value and where the next answer
// starts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "console_input.h"

class answer_model {
 public:
  explicit answer_model(std::span<const unsigned char> bytes) : bytes_(bytes) {}

  // Each gives true and the value when the answer scans; otherwise false,
  // and failure() tells why. After a failure the model reads nothing more.
  bool int32(std::int32_t& value);
  bool real(double& value);

  // The confirmation word: white space skipped, then its first character
  // taken; true when that is 'Y'.
  bool confirmation();

  scan_status failure() const { return failure_; }
  // Bytes consumed so far: the stream position the reading code must have.
  std::size_t position() const { return at_; }

 private:
  bool fail(scan_status status);
  std::span<const unsigned char> bytes_;
  std::size_t at_ = 0;
  scan_status failure_ = scan_status::ok;
};
