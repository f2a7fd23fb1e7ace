// Any bytes as the spiral program's standard input, through the real
// reading code: spiral_dialogue, then confirm_start. Either every answer
// scans and the parameters are exactly the values the answers give, or the
// run ends through end_run at the first answer that does not scan.
#include <cstddef>
#include <cstdint>
#include <span>

#include "dialogue_check.h"
#include "fuzz_check.h"
#include "spiral_path.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  dialogue_fuzz_start_up();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const unsigned char> bytes(data, size);

  answer_model model(bytes);
  spiral_params expected;
  const bool completes = model.real(expected.rx_max) && model.real(expected.ry_max) &&
                         model.real(expected.revolutions) && model.int32(expected.lines_per_rev) &&
                         model.int32(expected.delay);

  standard_input input(bytes);
  spiral_params params;
  std::int32_t delay = 0;
  try {
    delay = spiral_dialogue(params);
  } catch (const run_ended& ended) {
    check_dialogue_ended(ended, completes, model, input);
    return 0;
  }
  FUZZ_CHECK(completes, "the dialogue completed although an answer does not scan");
  FUZZ_CHECK(same_bits(params.rx_max, expected.rx_max), "rx_max is not the answer given");
  FUZZ_CHECK(same_bits(params.ry_max, expected.ry_max), "ry_max is not the answer given");
  FUZZ_CHECK(same_bits(params.revolutions, expected.revolutions),
             "revolutions is not the answer given");
  FUZZ_CHECK(params.lines_per_rev == expected.lines_per_rev,
             "lines_per_rev is not the answer given");
  FUZZ_CHECK(params.delay == expected.delay, "delay is not the answer given");
  FUZZ_CHECK(delay == params.delay, "spiral_dialogue returned another delay than it stored");

  check_confirmation(model, input);
  return 0;
}
