// The port's operations as the library calls they make, in order.
#include "stepper_port.h"

#include <gtest/gtest.h>

#include "board_output.h"
#include "recording_board.h"

using recording_board::line_write;
using writes = std::vector<line_write>;

namespace {

// The port's operations on the board, as the board's library sees them.
writes writes_of(void (*operation)(board_output&)) {
  // Clearing first and not opening the port leaves only the operation's own writes in the record.
  recording_board::clear();
  board_output board;
  operation(board);
  return recording_board::writes();
}

}  // namespace

TEST(StepperPort, OpenSetsUpTheLibraryInOrder) {
  recording_board::clear();
  board_output board;
  stepper_port::port_open(board);
  const std::vector<std::string> expected = {"cbDeclareRevision 6.1", "cbErrHandling 3 0",
                                             "cbDConfigPort 0 10 1"};
  EXPECT_EQ(recording_board::call_texts(), expected);
}

TEST(StepperPort, OperationsWriteTheWiringTableSequences) {
  EXPECT_EQ(writes_of(stepper_port::port_all_low<board_output>),
            (writes{{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 0}, {7, 0}}));
  EXPECT_EQ(writes_of(stepper_port::port_power_up<board_output>),
            (writes{{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 0}, {7, 0}, {2, 1}, {5, 1}}));
  EXPECT_EQ(writes_of(stepper_port::port_power_down<board_output>),
            (writes{{2, 0}, {5, 0}, {0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 0}, {7, 0}}));
  EXPECT_EQ(writes_of([](board_output& b) { stepper_port::step_pulse(b, stepper_port::X_STEP); }),
            (writes{{0, 1}, {0, 0}}));
  EXPECT_EQ(writes_of([](board_output& b) { stepper_port::step_pulse(b, stepper_port::Y_STEP); }),
            (writes{{3, 1}, {3, 0}}));
}

// A recorded write holds only line and level; the call text also shows the board and port numbers,
// so this case reads call_texts.
TEST(StepperPort, EveryWriteGoesToBoardZeroPortTen) {
  recording_board::clear();
  board_output board;
  stepper_port::set_line(board, stepper_port::Y_DIR, 1);
  EXPECT_EQ(recording_board::call_texts(), std::vector<std::string>{"cbDBitOut 0 10 4 1"});
}
