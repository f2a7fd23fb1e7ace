// The checks the dialogue targets make around a curve's dialogue.
#include "dialogue_check.h"

#include <cstring>

#include "fuzz_check.h"
#include "run_plotter.h"

namespace {

// The words to look for in the end-of-run message. Two statuses share "not a number", so the check
// can't tell them apart; ok has no words and gives null, which the caller tests before strstr.
const char* failure_words(scan_status status) {
  switch (status) {
    case scan_status::not_a_number:
    case scan_status::too_long:
      return "not a number";
    case scan_status::out_of_range:
      return "out of range";
    case scan_status::end_of_input:
      return "end of input";
    case scan_status::ok:
      break;
  }
  return nullptr;
}

}  // namespace

void dialogue_fuzz_start_up() {
  discard_standard_output();
  require_throwing_end_run();
}

void check_dialogue_ended(const run_ended& ended, bool model_completes, const answer_model& model,
                          const standard_input& input) {
  FUZZ_CHECK(!model_completes, "the dialogue ended the run although every answer scans");
  const char* words = failure_words(model.failure());
  FUZZ_CHECK(words != nullptr && std::strstr(ended.message.c_str(), words) != nullptr,
             "the end-of-run message does not name the failure of the answer");
  // Matching words aren't enough: the position also shows that exactly the model's bytes were
  // taken.
  FUZZ_CHECK(input.position() == static_cast<long>(model.position()),
             "the failed answer left the stream at another position than the model");
}

void check_confirmation(answer_model& model, const standard_input& input) {
  // Both sides read the word once, and the positions are compared only afterwards. For two spaces
  // and "Yes" both answer true and stand at 3, with "es" unread.
  const bool yes = confirm_start();
  FUZZ_CHECK(yes == model.confirmation(), "confirm_start disagrees with the confirmation word");
  FUZZ_CHECK(input.position() == static_cast<long>(model.position()),
             "confirm_start left the stream at another position than just after the word's "
             "first character");
}
