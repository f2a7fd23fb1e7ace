// The checks both dialogue targets make around a curve's dialogue.
#pragma once

#include "answer_model.h"
#include "run_ended.h"
#include "standard_input.h"

// Start-up of a dialogue fuzz program.
void dialogue_fuzz_start_up();

// The dialogue ended the run: only right when the model met an answer
// that does not scan; the message names the same failure, and the stream
// stopped where the model stopped.
void check_dialogue_ended(const run_ended& ended, bool model_completes, const answer_model& model,
                          const standard_input& input);

// After a completed dialogue: confirm_start answers as the next word
// says, and leaves the stream just after that word.
void check_confirmation(answer_model& model, const standard_input& input);
