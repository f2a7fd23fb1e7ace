// The dialogue as an operator at a console sees it, but through pipes: each
// prompt must be visible before the program waits for its answer, although
// standard output to a pipe is fully buffered.
#include "whole_process.h"

using Prompts = WholeProcess;

TEST_F(Prompts, EachPromptIsVisibleBeforeItsAnswerIsRead) {
  write_config("200 1.0 0\n200 1.0 1\n");
  process_runner::child plotter = process_runner::start(
      dragonplot_program(), {}, {{"BOARDSIM_DIR", board_folder}}, {}, work_folder);
  for (const auto& [prompt, answer] : std::vector<std::pair<std::string, std::string>>{
           {"Input Dragon Curve order n (int 5): ", "-5\n"},
           {"\nInput c (float 0.75 mm): ", "0.75\n"},
           {"\nInput stepper motor delay (int 400): ", "0\n"},
           {"\nStart milling or plotting (Y/n return)? ", "Y\n"}}) {
    ASSERT_TRUE(plotter.read_until(prompt)) << "missing: " << prompt << "\nshown: " << plotter.printed();
    plotter.send(answer);
  }
  const process_runner::result r = plotter.finish();
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_TRUE(r.out.ends_with("     0.00000\n")) << r.out;
}
