// Any bytes as the calibration file: read_machine_config on a stream over
// them. The reading must agree with the answer model field by field: the
// same problem at the same field, every field before it holding the value
// the model reads, and the stream left where the model stopped. `none`
// therefore means all six fields scanned.
#include <algorithm>
#include <cstddef>
#include <iterator>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <span>

#include "answer_model.h"
#include "fuzz_check.h"
#include "machine_config.h"
#include "run_ended.h"

namespace {

config_problem problem_for(scan_status status) {
  switch (status) {
    case scan_status::ok:
      return config_problem::none;
    case scan_status::out_of_range:
      return config_problem::field_out_of_range;
    case scan_status::too_long:
      return config_problem::field_too_long;
    case scan_status::not_a_number:
    case scan_status::end_of_input:
      break;
  }
  return config_problem::missing_field;  // a memory stream never has a read error
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  require_throwing_end_run();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const unsigned char> bytes(data, size);

  // The model's reading, field by field in file order (a braced list is
  // evaluated left to right). After its first failure the model reads
  // nothing more, so the fields that scanned are the leading ones.
  answer_model model(bytes);
  machine_config expected;
  const bool field_scans[6] = {
      model.int32(expected.x.steps), model.real(expected.x.mm), model.int32(expected.x.dir),
      model.int32(expected.y.steps), model.real(expected.y.mm), model.int32(expected.y.dir),
  };
  static const char* const names[6] = {"stepsx", "mmx", "dirx", "stepsy", "mmy", "diry"};
  const auto scanned =
      static_cast<int>(std::count(std::begin(field_scans), std::end(field_scans), true));

  static unsigned char no_bytes = 0;
  unsigned char* buffer = size > 0 ? const_cast<unsigned char*>(data) : &no_bytes;
  std::FILE* file = fmemopen(buffer, size, "r");
  FUZZ_CHECK(file != nullptr, "fmemopen failed");
  const config_reading reading = read_machine_config(file);
  const long position = std::ftell(file);
  std::fclose(file);

  FUZZ_CHECK(reading.problem == problem_for(model.failure()),
             "the problem differs from the one the model finds");
  if (scanned == 6) {
    FUZZ_CHECK(reading.field == nullptr, "a field is named although all six scanned");
  } else {
    FUZZ_CHECK(reading.field != nullptr && std::strcmp(reading.field, names[scanned]) == 0,
               "the failing field is not the first one the model cannot scan");
  }
  const machine_config& got = reading.config;
  FUZZ_CHECK(scanned < 1 || got.x.steps == expected.x.steps, "stepsx differs from the file");
  FUZZ_CHECK(scanned < 2 || same_bits(got.x.mm, expected.x.mm), "mmx differs from the file");
  FUZZ_CHECK(scanned < 3 || got.x.dir == expected.x.dir, "dirx differs from the file");
  FUZZ_CHECK(scanned < 4 || got.y.steps == expected.y.steps, "stepsy differs from the file");
  FUZZ_CHECK(scanned < 5 || same_bits(got.y.mm, expected.y.mm), "mmy differs from the file");
  FUZZ_CHECK(scanned < 6 || got.y.dir == expected.y.dir, "diry differs from the file");
  FUZZ_CHECK(position == static_cast<long>(model.position()),
             "the reading stopped at another position than the model");
  return 0;
}
