// portreset as a whole process on the simulated board.
#include "whole_process.h"

namespace {

const std::vector<std::string> eleven_calls = {
    "cbDeclareRevision 6.1", "cbErrHandling 3 0", "cbDConfigPort 0 10 1",
    "cbDBitOut 0 10 0 0",    "cbDBitOut 0 10 1 0", "cbDBitOut 0 10 2 0",
    "cbDBitOut 0 10 3 0",    "cbDBitOut 0 10 4 0", "cbDBitOut 0 10 5 0",
    "cbDBitOut 0 10 6 0",    "cbDBitOut 0 10 7 0"};

}  // namespace

using Portreset = WholeProcess;

TEST_F(Portreset, DrivesEveryLineLowWithElevenCallsAndPrintsNothing) {
  struct row {
    const char* port_before;  // "" for a board never used
    std::vector<std::string> args;
  };
  // Neither the port's earlier state nor the arguments may change the calls: --help is ignored
  // just as x is.
  for (const row& c : {row{"", {}}, row{"00100100", {}}, row{"11111111", {}},
                       row{"00100100", {"--help", "x"}}}) {
    SCOPED_TRACE(c.port_before);
    if (*c.port_before != '\0') {
      write_port(c.port_before);
    }
    // The second pass starts from a port that is already low and must still write all eight lines.
    for (int time = 0; time < 2; ++time) {  // the same eleven calls every time
      const program_run r = run(portreset_program(), "", {}, c.args);
      EXPECT_EQ(r.result.exit_code, 0);
      EXPECT_EQ(r.result.out, "");
      EXPECT_EQ(r.result.err, "");
      EXPECT_EQ(r.log, eleven_calls);
      EXPECT_EQ(r.port, "00000000");
    }
  }
}

TEST_F(Portreset, SwitchesTheDriversOffAfterAPlotterStoppedEarly) {
  const program_run early = run(spiralplot_program(), "");  // no stepcfg2.txt
  EXPECT_EQ(early.result.out, "File stepcfg2.txt not found.\n");
  EXPECT_EQ(early.port, "00100100");
  EXPECT_EQ(run(portreset_program(), "").port, "00000000");
}

TEST_F(Portreset, WithoutTheBoardTheLibraryReportsAndTheToolStillEndsWell) {
  const program_run r = run(portreset_program(), "", {{"BOARDSIM_FAULT", "noboard"}});
  EXPECT_EQ(r.result.exit_code, 0);
  EXPECT_EQ(r.result.out, "");
  EXPECT_NE(r.result.err.find("cbDConfigPort"), std::string::npos) << r.result.err;
  EXPECT_NE(r.result.err.find("cbDBitOut"), std::string::npos) << r.result.err;
  // The same eleven calls, those the absent board refused marked so.
  std::vector<std::string> marked = eleven_calls;
  // The first two calls succeed without a board, so marking starts at index 2, the port
  // configuration.
  for (std::size_t i = 2; i < marked.size(); ++i) {
    marked[i] += " refused 2";
  }
  EXPECT_EQ(r.log, marked);
}
