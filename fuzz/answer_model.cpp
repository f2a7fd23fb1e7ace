// What a stream of answers should give, worked out from its bytes alone.
#include "answer_model.h"

#include <cctype>
#include <cstdio>

#include "fuzz_check.h"

namespace {

bool is_space(unsigned char c) { return std::isspace(c) != 0; }
bool is_digit(unsigned char c) { return c >= '0' && c <= '9'; }

}  // namespace

bool answer_model::fail(scan_status status) {
  failure_ = status;
  return false;
}

bool answer_model::int32(std::int32_t& value) {
  if (failure_ != scan_status::ok) {
    return false;
  }
  while (at_ < bytes_.size() && is_space(bytes_[at_])) {
    ++at_;
  }
  if (at_ == bytes_.size()) {
    return fail(scan_status::end_of_input);
  }
  bool negative = false;
  int length = 0;  // of the sign and the digits
  if (bytes_[at_] == '+' || bytes_[at_] == '-') {
    negative = bytes_[at_] == '-';
    ++at_;
    ++length;
  }
  // A lone sign at the end of the bytes is not_a_number, not end_of_input, and the sign stays
  // consumed.
  if (at_ == bytes_.size() || !is_digit(bytes_[at_])) {
    return fail(scan_status::not_a_number);
  }
  // Saturates far above the limits: 2^31 for a negative answer, 2^31 - 1.
  constexpr std::int64_t saturated = std::int64_t{1} << 40;
  std::int64_t magnitude = 0;
  for (; at_ < bytes_.size() && is_digit(bytes_[at_]); ++at_) {
    if (++length > longest_number_text) {
      ++at_;  // the first digit too many is taken
      return fail(scan_status::too_long);
    }
    if (magnitude < saturated) {
      magnitude = magnitude * 10 + (bytes_[at_] - '0');
    }
  }
  // The negative side reaches one further: -2147483648 passes, 2147483648 is out_of_range.
  const std::int64_t limit = negative ? std::int64_t{2147483648} : std::int64_t{2147483647};
  if (magnitude > limit) {
    return fail(scan_status::out_of_range);
  }
  value = static_cast<std::int32_t>(negative ? -magnitude : magnitude);
  return true;
}

bool answer_model::real(double& value) {
  if (failure_ != scan_status::ok) {
    return false;
  }
  const std::size_t left = bytes_.size() - at_;
  // Read-only stream: fmemopen in mode "r" never writes to the buffer.
  static unsigned char no_bytes = 0;
  unsigned char* start = left > 0 ? const_cast<unsigned char*>(bytes_.data() + at_) : &no_bytes;
  std::FILE* rest = fmemopen(start, left, "r");
  FUZZ_CHECK(rest != nullptr, "fmemopen failed in the answer model");
  double read = 0.0;
  int number_start = 0;
  int number_end = 0;
  // The first %n follows the whitespace and the second the number: two spaces and 12.5 give 2 and
  // 6, a length of 4. Neither counts in converted.
  const int converted = std::fscanf(rest, " %n%4097lf%n", &number_start, &read, &number_end);
  const long consumed = std::ftell(rest);
  std::fclose(rest);
  FUZZ_CHECK(consumed >= 0 && static_cast<std::size_t>(consumed) <= left,
             "ftell of the model stream out of bounds");
  // Moved before the result is examined, so whitespace or a sign taken by a failed conversion is
  // consumed too.
  at_ += static_cast<std::size_t>(consumed);
  if (converted == EOF) {
    return fail(scan_status::end_of_input);
  }
  if (converted != 1) {
    return fail(scan_status::not_a_number);
  }
  if (number_end - number_start > longest_number_text) {
    return fail(scan_status::too_long);
  }
  value = read;
  return true;
}

// Does not look at failure_, so it still reads after a failed number. A lower-case 'y' gives
// false, and its byte is consumed.
bool answer_model::confirmation() {
  while (at_ < bytes_.size() && is_space(bytes_[at_])) {
    ++at_;
  }
  if (at_ == bytes_.size()) {
    return false;
  }
  return bytes_[at_++] == 'Y';  // the rest of the word stays unread
}
