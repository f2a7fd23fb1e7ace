// Standard input over one fuzz input's bytes, and the previous stream given back.
#include "standard_input.h"

#include "fuzz_check.h"

standard_input::standard_input(std::span<const unsigned char> bytes) : saved_(stdin) {
  // Read-only stream: fmemopen in mode "r" never writes to the buffer.
  // An empty input still needs a buffer: with none, fmemopen allocates one.
  static unsigned char no_bytes = 0;
  unsigned char* data = bytes.empty() ? &no_bytes : const_cast<unsigned char*>(bytes.data());
  stream_ = fmemopen(data, bytes.size(), "r");
  FUZZ_CHECK(stream_ != nullptr, "fmemopen failed for standard input");
  stdin = stream_;
}

standard_input::~standard_input() {
  stdin = saved_;
  std::fclose(stream_);
}

long standard_input::position() const { return std::ftell(stream_); }

void discard_standard_output() {
  FUZZ_CHECK(std::freopen("/dev/null", "w", stdout) != nullptr,
             "cannot send standard output to /dev/null");
}
