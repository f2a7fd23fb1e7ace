// Any bytes as a resume record. Properties:
//  - a refused text has a message naming the record;
//  - an accepted one is written back to a text that reads back to the same
//    text again (the record's own form is a fixed point), whatever its
//    comments and line ends were.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_check.h"
#include "resume_record.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const resume_record_reading reading = read_resume_record_text(text, "fuzz.resume");
  if (!reading.problem.empty()) {
    FUZZ_CHECK(reading.problem.rfind("fuzz.resume", 0) == 0, "the message names the record");
    return 0;
  }
  const std::string written = resume_record_text(reading.record);
  const resume_record_reading again = read_resume_record_text(written, "fuzz.resume");
  FUZZ_CHECK(again.problem.empty(), "the record's own text reads back");
  FUZZ_CHECK(resume_record_text(again.record) == written, "and writes the same text");
  return 0;
}
