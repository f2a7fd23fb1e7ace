// Any bytes as the dragon program's standard input, through the real
// reading code: dragon_dialogue, then confirm_start. Either every answer
// scans and the parameters are exactly the values the answers give, or the
// run ends through end_run at the first answer that does not scan.
#include <cstddef>
#include <cstdint>
#include <span>

#include "dialogue_check.h"
#include "dragon_path.h"
#include "fuzz_check.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  dialogue_fuzz_start_up();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const unsigned char> bytes(data, size);

  answer_model model(bytes);
  dragon_params expected;
  const bool completes =
      model.int32(expected.n) && model.real(expected.c) && model.int32(expected.delay);

  standard_input input(bytes);
  dragon_params params;
  std::int32_t delay = 0;
  try {
    delay = dragon_dialogue(params);
  } catch (const run_ended& ended) {
    check_dialogue_ended(ended, completes, model, input);
    return 0;
  }
  FUZZ_CHECK(completes, "the dialogue completed although an answer does not scan");
  FUZZ_CHECK(params.n == expected.n, "the order is not the answer given");
  FUZZ_CHECK(same_bits(params.c, expected.c), "c is not the answer given");
  FUZZ_CHECK(params.delay == expected.delay, "delay is not the answer given");
  FUZZ_CHECK(delay == params.delay, "dragon_dialogue returned another delay than it stored");

  check_confirmation(model, input);
  return 0;
}
