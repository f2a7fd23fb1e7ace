// Standard input replaced, for one fuzz input, by a stream over its bytes.
// glibc lets a program assign stdin; the previous stream comes back when
// this object goes.
#pragma once

#include <cstdio>
#include <span>

class standard_input {
 public:
  explicit standard_input(std::span<const unsigned char> bytes);
  ~standard_input();
  standard_input(const standard_input&) = delete;
  standard_input& operator=(const standard_input&) = delete;

  // How many bytes the reading code has consumed (pushed-back ones not).
  long position() const;

 private:
  std::FILE* saved_;
  std::FILE* stream_;
};

// Standard output to /dev/null, once at start-up: the prompts and echoes
// cost nothing and libFuzzer's own output (standard error) stays readable.
void discard_standard_output();
