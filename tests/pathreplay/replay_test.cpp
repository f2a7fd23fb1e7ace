// The replay's arithmetic without files: the port's edges, the stretches,
// and the two readers fed in pieces.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "log_reader.h"
#include "replay.h"
#include "vcd_reader.h"

namespace {

using namespace pathreplay;
using namespace stepper_port;

// One write of a level to one port line. As a plain aggregate it lets a row spell its writes as
// pairs, such as {X_ON, 1}.
struct write {
  int line;
  int level;
};

// Plays each row's writes into a fresh port_replay and checks pulse counts, end point and number
// of writes. An axis_pulses triple reads as pulses towards +, pulses towards -, and pulses while
// the axis was off, so {1, 0, 1} is one step forward and one pulse that moved nothing.
TEST(PortReplay, RisingEdgesMoveTheAxisTheWayItsDirectionLineSays) {
  struct row {
    const char* what;
    // The level of each axis's direction line that means towards +. With dir_x 0, X_DIR low makes
    // an X pulse count as +1 and X_DIR high as -1.
    int dir_x, dir_y;
    // A bit mask in which bit n holds the level of line n before the first write; 0 starts with
    // all lines low.
    port_levels start;
    std::vector<write> writes;
    axis_pulses x, y;
    step_point end;
  };
  // In the third row X_DIR changes while the step line is still high. The first edge saw X_DIR low
  // and counts as +, the second sees it high and counts as -, so the axis ends at 0; the direction
  // change itself moves nothing.
  const std::vector<row> rows = {
      {"direction level equal to dir: towards +", 0, 1, 0,
       {{X_ON, 1}, {Y_ON, 1}, {X_DIR, 0}, {Y_DIR, 1}, {X_STEP, 1}, {X_STEP, 0}, {Y_STEP, 1}},
       {1, 0, 0}, {1, 0, 0}, {1, 1}},
      {"direction level other than dir: towards -", 1, 0, 0,
       {{X_ON, 1}, {Y_ON, 1}, {X_DIR, 0}, {Y_DIR, 1}, {X_STEP, 1}, {X_STEP, 0}, {Y_STEP, 1}},
       {0, 1, 0}, {0, 1, 0}, {-1, -1}},
      {"the direction is read at the edge", 0, 0, 0,
       {{X_ON, 1}, {X_STEP, 1}, {X_DIR, 1}, {X_STEP, 0}, {X_STEP, 1}},
       {1, 1, 0}, {}, {0, 0}},
      {"a high step line written high again is no edge", 0, 0, 0,
       {{X_ON, 1}, {X_STEP, 1}, {X_STEP, 1}, {X_STEP, 0}, {X_STEP, 0}, {X_STEP, 1}},
       {2, 0, 0}, {}, {2, 0}},
      {"pulses while an axis is off count and move nothing", 0, 0, 0,
       {{Y_ON, 1}, {X_STEP, 1}, {X_STEP, 0}, {Y_STEP, 1}, {Y_ON, 0}, {Y_STEP, 0}, {Y_STEP, 1}},
       {0, 0, 1}, {1, 0, 1}, {0, 1}},
      {"the starting levels make no edge", 0, 0,
       (1U << X_STEP) | (1U << X_ON) | (1U << Y_ON) | (1U << Y_DIR),
       {{X_STEP, 1}, {Y_STEP, 1}, {X_STEP, 0}, {X_STEP, 1}},
       {1, 0, 0}, {0, 1, 0}, {1, -1}},
      {"spare lines and the other axis's lines move nothing", 0, 0, 0,
       {{SPARE_6, 1}, {SPARE_7, 1}, {X_DIR, 1}, {Y_DIR, 1}, {X_ON, 1}, {Y_ON, 1}},
       {}, {}, {0, 0}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    port_replay replay(r.dir_x, r.dir_y);
    // The starting levels must be in place before the first write. In the row that starts with
    // X_STEP high, the first {X_STEP, 1} would otherwise look like a rising edge and X would count
    // two pulses instead of one.
    replay.start_levels(r.start);
    for (const write& w : r.writes) {
      replay.write(w.line, w.level);
    }
    EXPECT_EQ(replay.pulses(axis::x), r.x);
    EXPECT_EQ(replay.pulses(axis::y), r.y);
    EXPECT_EQ(replay.path().end(), r.end);
    // Every call of write() counts, also one that repeats the level a line already has: the row
    // with repeated X_STEP levels expects 6 writes but only 2 pulses.
    EXPECT_EQ(replay.writes(), static_cast<std::int64_t>(r.writes.size()));
  }
}

TEST(StepPath, StepsInOneDirectionMergeIntoOneStretch) {
  // Traced by hand: X goes 3 forward, then 1 and later 1 back, ending at 1; Y goes 2 forward and 3
  // back, ending at -1. A reversal on the same axis starts a new stretch just as a change of axis
  // does.
  const std::vector<std::pair<axis, int>> steps = {
      {axis::x, 1}, {axis::x, 1}, {axis::x, 1}, {axis::x, -1}, {axis::y, 1},
      {axis::y, 1}, {axis::x, -1}, {axis::y, -1}, {axis::y, -1}, {axis::y, -1}};
  const std::vector<stretch> expected = {
      {3, axis::x}, {-1, axis::x}, {2, axis::y}, {-1, axis::x}, {-3, axis::y}};
  // With keep false the path stores no list, yet the stretch count, end point and bounds must come
  // out the same, so they cannot be derived from the stored list.
  for (const bool keep : {true, false}) {
    SCOPED_TRACE(keep ? "kept" : "counted only");
    step_path path(keep);
    for (const auto& [a, sign] : steps) {
      path.step(a, sign);
    }
    EXPECT_EQ(path.stretches(), keep ? expected : std::vector<stretch>{});
    EXPECT_EQ(path.stretch_count(), 5);
    EXPECT_EQ(path.end(), (step_point{1, -1}));
    // The bounds include the starting point: X is never below 1 after a step, yet its low is 0,
    // where the path began.
    EXPECT_EQ(path.low(), (step_point{0, -1}));
    EXPECT_EQ(path.high(), (step_point{3, 2}));
  }
}

TEST(PortReplay, LineSevenHighHoldsTheToolDownAndSplitsThePathByHeight) {
  // 0.5 mm per step. Each move begins with both direction lines, as the
  // programs write them.
  const auto move = [](port_replay& r, int x_dir, int y_dir) {
    r.write(X_DIR, x_dir);
    r.write(Y_DIR, y_dir);
  };
  // Each pulse ends with the line low, so the next one begins with a rising edge again; without
  // the second write only the first pulse would count.
  const auto pulse = [](port_replay& r, int line, int count) {
    for (int i = 0; i < count; ++i) {
      r.write(line, 1);
      r.write(line, 0);
    }
  };
  // Two moves of 3 steps towards +X, line 7 written to `level` between them.
  const auto two_moves_with_line_7_between = [&](int level) {
    // level is captured by value because the returned function runs long after this call has
    // ended. move and pulse can be captured by reference, since they live until the end of the
    // test body.
    return [&, level](port_replay& r) {
      move(r, 0, 1);
      pulse(r, X_STEP, 3);
      r.write(tool_down_line, level);
      move(r, 0, 1);
      pulse(r, X_STEP, 3);
    };
  };
  // One case: the writes to play, then the expected path and lengths. The third member of a
  // stretch tells whether the tool was down along it.
  struct row {
    const char* what;
    std::function<void(port_replay&)> writes;
    std::vector<stretch> stretches;
    bool lift_seen;
    // Lengths are measured per move as a straight line, not as a sum of steps. In the diagonal row
    // 3 X steps and 4 Y steps make a move of 5 steps, at 0.5 mm each 2.5 mm; adding the steps up
    // would give 3.5 mm.
    double down_mm, up_mm;
  };
  const std::vector<row> rows = {
      {"line 7 only ever low: one stretch, as on a table without a lift",
       two_moves_with_line_7_between(0), {{6, axis::x, false}}, false, 0.0, 3.0},
      {"line 7 raised between two moves one way: two stretches",
       two_moves_with_line_7_between(1), {{3, axis::x, false}, {3, axis::x, true}}, true, 1.5,
       1.5},
      {"a drawn diagonal as a straight line, a train while down, travel back",
       [&](port_replay& r) {
         r.write(tool_down_line, 1);
         move(r, 0, 1);
         pulse(r, X_STEP, 3);
         // One call stands for a train of 4 pulses. It must add to the path and to the current
         // move just as the single writes above do, so the move still ends as a 3 by 4 diagonal.
         r.pulses_of(Y_STEP, 4);
         r.write(tool_down_line, 0);
         move(r, 0, 0);
         pulse(r, Y_STEP, 6);
       },
       {{3, axis::x, true}, {4, axis::y, true}, {-6, axis::y, false}}, true, 2.5, 3.0},
      {"the tool lowered and raised without a move in between: all travel",
       [&](port_replay& r) {
         r.write(tool_down_line, 1);
         r.write(tool_down_line, 0);
         move(r, 1, 1);
         pulse(r, X_STEP, 2);
       },
       {{-2, axis::x, false}}, true, 0.0, 1.0},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    port_replay replay(0, 1);
    replay.measure_lengths(0.5, 0.5);
    // Both axes are switched on before the row runs, as pulses on an axis that is off would leave
    // the path empty and the lengths at 0.
    replay.write(X_ON, 1);
    replay.write(Y_ON, 1);
    r.writes(replay);
    EXPECT_EQ(replay.path().stretches(), r.stretches);
    EXPECT_EQ(replay.path().lift_seen(), r.lift_seen);
    EXPECT_DOUBLE_EQ(replay.lengths().tool_down_mm, r.down_mm);
    EXPECT_DOUBLE_EQ(replay.lengths().tool_up_mm, r.up_mm);
  }
}

// What a reader made of an input, for comparing two ways of feeding it.
struct outcome {
  // The members are held by value, the stretches included, so an outcome can be compared after the
  // replay it was taken from is gone.
  axis_pulses x, y;
  step_point end;
  std::int64_t writes = 0;
  std::vector<stretch> stretches;
  // The defaulted comparison covers every member, so a member added later takes part in the
  // comparisons without further work.
  bool operator==(const outcome&) const = default;
};

outcome outcome_of(const port_replay& replay) {
  return {replay.pulses(axis::x), replay.pulses(axis::y), replay.path().end(), replay.writes(),
          replay.path().stretches()};
}

// Feeds text to a new reader in chunks of `piece` characters and returns what the replay made of
// it. piece must not be 0, or the loop would never advance; the last chunk may be shorter, as
// substr stops at the end. The default directions make X_DIR low and Y_DIR high mean towards +.
template <typename Reader>
outcome read_in_pieces(const std::string& text, std::size_t piece, int dir_x = 0, int dir_y = 1) {
  port_replay replay(dir_x, dir_y);
  Reader reader(replay);
  for (std::size_t at = 0; at < text.size(); at += piece) {
    reader.feed(std::string_view(text).substr(at, piece));
  }
  // finish() tells the reader that no more input follows. Only then can it judge text still
  // waiting for its end, so the outcome is taken after it.
  reader.finish();
  return outcome_of(replay);
}

template <typename Reader>
std::int64_t error_line(const std::string& text, std::string& message) {
  port_replay replay(0, 1);
  Reader reader(replay);
  try {
    reader.feed(text);
    reader.finish();
  } catch (const input_error& error) {
    message = error.what();
    return error.line();
  }
  message = "<no error>";
  return -1;
}

std::string power_up_log() {
  return "cbDeclareRevision 6.1\ncbErrHandling 3 0\ncbDConfigPort 0 10 1\n"
         "cbDBitOut 0 10 0 0\ncbDBitOut 0 10 1 0\ncbDBitOut 0 10 2 0\ncbDBitOut 0 10 3 0\n"
         "cbDBitOut 0 10 4 0\ncbDBitOut 0 10 5 0\ncbDBitOut 0 10 6 0\ncbDBitOut 0 10 7 0\n"
         "cbDBitOut 0 10 2 1\ncbDBitOut 0 10 5 1\n";
}

// Log text for `count` pulses on one line. Each pulse takes two log lines and two writes and
// leaves the line low; a count of 0 gives empty text.
std::string pulses(int count, int line) {
  std::string text;
  for (int i = 0; i < count; ++i) {
    text += "cbDBitOut 0 10 " + std::to_string(line) + " 1\ncbDBitOut 0 10 " +
            std::to_string(line) + " 0\n";
  }
  return text;
}

TEST(LogReader, PiecesOfAnySizeGiveTheSameReplay) {
  // X_DIR 0 (+X for dir 0), 5 X pulses, Y_DIR 0 (-Y for dir 1), 3 Y pulses.
  const std::string log = power_up_log() + "cbDBitOut 0 10 1 0\ncbDBitOut 0 10 4 0\n" +
                          pulses(5, X_STEP) + pulses(3, Y_STEP);
  const outcome whole = read_in_pieces<log_reader>(log, log.size());
  EXPECT_EQ(whole.end, (step_point{5, -3}));
  // 10 writes from the power-up, 2 direction writes, and 16 for 8 pulses written high and low. The
  // three set-up calls write nothing to the port.
  EXPECT_EQ(whole.writes, 10 + 2 + 16);
  // A cbDBitOut line is 19 characters long with its newline. Pieces of 19 therefore cut a run of
  // such lines at the same place each time, while 20 and 21 shift the cut by one or two characters
  // per line.
  for (const std::size_t piece : {1U, 2U, 7U, 19U, 20U, 21U}) {
    SCOPED_TRACE(piece);
    EXPECT_EQ(read_in_pieces<log_reader>(log, piece), whole);
  }
}

// A log as it stands after its program was stopped in the middle of a call.
TEST(LogReader, ALastLineWithoutItsNewlineIsACallCutShort) {
  const std::string whole_lines = power_up_log() + pulses(2, X_STEP);  // 17 lines
  struct row {
    std::string cut;
    std::int64_t error_line;  // 0: replayed, ending early at line 18
    std::string message;
  };
  // The rows part two cases. Text that could still grow into a valid call is dropped and reported
  // as an early end, even when it already looks complete. Text that no call can begin with, such
  // as a doubled blank or an unknown name, is an error whether or not a newline follows.
  const std::vector<row> rows = {
      {"cbDBitOut 0 10 0 1", 0, ""},  // perhaps complete, perhaps "... refused 2"
      {"cbDBitOut 0 10 0 1 refu", 0, ""},
      {"cbDBitOut 0 10 0 1 refused 2", 0, ""},
      {"cbDBitOut 0 10 ", 0, ""},
      {"cbDConfigP", 0, ""},
      {"c", 0, ""},
      {"cbDeclareRevision 6.", 0, ""},
      {"cbDBitOut 0 10 0 hello", 18, "not a call of the board library: \"cbDBitOut 0 10 0 hello\""},
      {"cbDBitOut 0  10", 18, "not a call of the board library: \"cbDBitOut 0  10\""},
      {"X_STEP 1", 18, "not a call of the board library: \"X_STEP 1\""},
  };
  // The replay of the whole lines alone. Each dropped line must leave exactly this outcome, so the
  // cut rising edge of X_STEP in the first row may not add a third pulse.
  const outcome expected = read_in_pieces<log_reader>(whole_lines, 4096);
  for (const row& r : rows) {
    SCOPED_TRACE(r.cut);
    std::string message;
    // A row's 0 means that no error is expected, which error_line reports as -1.
    EXPECT_EQ(error_line<log_reader>(whole_lines + r.cut, message), r.error_line ? r.error_line : -1);
    if (r.error_line != 0) {
      EXPECT_EQ(message, r.message);
      continue;
    }
    for (const std::size_t piece : {1U, 5U, 4096U}) {
      port_replay replay(0, 1);
      log_reader reader(replay);
      const std::string text = whole_lines + r.cut;
      for (std::size_t at = 0; at < text.size(); at += piece) {
        reader.feed(std::string_view(text).substr(at, piece));
      }
      reader.finish();
      EXPECT_EQ(outcome_of(replay), expected);
      // lines() counts whole lines only; the cut one shows up in ends_early() alone.
      EXPECT_EQ(reader.lines(), 17);
      EXPECT_EQ(reader.ends_early().line, 18);
    }
  }
  // A log whose only line is cut holds no call.
  std::string message;
  EXPECT_EQ(error_line<log_reader>("cbDConfigPort 0 1", message), 1);
  EXPECT_EQ(message, "the log holds no whole call: its only line stops without a newline");
  // A whole log, its drivers switched off at the end, ends as it should.
  port_replay replay(0, 1);
  log_reader reader(replay);
  reader.feed(whole_lines + "cbDBitOut 0 10 2 0\ncbDBitOut 0 10 5 0\n");
  reader.finish();
  EXPECT_EQ(reader.ends_early().line, 0);
}

TEST(LogReader, ALineLongerThanTheLimitIsRefusedBeforeItIsHeld) {
  const std::string head = power_up_log();  // 13 lines
  // Exactly as many characters as a line may have, the newline not counted. The rows add one
  // character to step over the limit.
  const std::string limit_line(longest_input_text, 'a');
  // Messages quote at most the first 60 characters of a line and then dots. In the last row
  // "cbDBitOut 0 10 0 1 refused " takes 27 of them, which leaves room for 33 ones.
  const std::string too_long = "not a call of the board library: a line of more than 4096 "
                               "characters, \"" + std::string(60, 'a') + "...\"";
  struct row {
    const char* what;
    std::string text;
    std::string message;
  };
  const std::vector<row> rows = {
      {"at the limit: an ordinary bad line", head + limit_line + "\n",
       "not a call of the board library: \"" + std::string(60, 'a') + "...\""},
      {"one more", head + limit_line + "a\n", too_long},
      {"one more, no newline", head + limit_line + "a", too_long},
      {"a refused call grown long", head + "cbDBitOut 0 10 0 1 refused " +
                                        std::string(longest_input_text, '1') + "\n",
       "not a call of the board library: a line of more than 4096 characters, "
       "\"cbDBitOut 0 10 0 1 refused 111111111111111111111111111111111...\""},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    // The largest piece exceeds every text here, so it feeds each in one go. Line number and
    // message must not depend on whether the limit is crossed inside one feed or over many.
    for (const std::size_t piece : {1U, 100U, 1U << 20}) {
      port_replay replay(0, 1);
      log_reader reader(replay);
      try {
        for (std::size_t at = 0; at < r.text.size(); at += piece) {
          reader.feed(std::string_view(r.text).substr(at, piece));
        }
        // finish() belongs inside the try block too, since a fault may be raised by either call.
        reader.finish();
        ADD_FAILURE() << "no error";
      } catch (const input_error& error) {
        EXPECT_EQ(error.line(), 14);
        EXPECT_EQ(error.what(), r.message);
      }
    }
  }
  // Fed without end, the reader stops within the limit.
  port_replay replay(0, 1);
  log_reader reader(replay);
  // A block without a newline, so that the reader never sees a line end.
  const std::string piece(1000, '\0');
  std::size_t fed = 0;
  EXPECT_THROW(
      for (;;) {
        reader.feed(piece);
        fed += piece.size();
        // Bounds the loop should the reader never throw: ASSERT_LE then leaves the test. fed
        // counts only feeds that returned, so a reader that throws on crossing 4096 characters
        // stops at the fifth block, with fed at 4000.
        ASSERT_LE(fed, 2 * longest_input_text);
      },
      input_error);
}

TEST(LogReader, CallsTheBoardCannotHaveCarriedOutChangeNothing) {
  const std::string log =
      "cbDBitOut 0 10 2 1\ncbDBitOut 0 10 0 1\n"  // before the port is configured
      "cbDConfigPort 0 11 1\ncbDConfigPort 0 10 0\ncbDBitOut 0 10 2 1\n"  // still not
      "cbDConfigPort 0 10 1\ncbDBitOut 0 10 2 1\n"
      "cbDBitOut 1 10 0 1\ncbDBitOut 0 11 0 1\ncbDBitOut 0 10 8 1\ncbDBitOut 0 10 -1 1\n"
      "cbDBitOut 0 10 0 2\ncbDBitOut 0 10 0 1\n";
  port_replay replay(0, 0);
  log_reader reader(replay);
  reader.feed(log);
  reader.finish();
  EXPECT_EQ(reader.refused_calls(), 10);
  EXPECT_EQ(replay.writes(), 2);
  EXPECT_EQ(replay.pulses(axis::x), (axis_pulses{1, 0, 0}));
  EXPECT_EQ(reader.lines(), 13);
}

TEST(LogReader, CallsMarkedRefusedChangeNothing) {
  struct row {
    const char* what;
    std::string log;
    // Counts calls marked as refused together with calls the reader itself finds impossible. When
    // the port set-up is refused, the three writes after it fail as well, giving 4.
    std::int64_t refused;
    axis_pulses x;
  };
  // X on, then a pulse, as a plotter writes them.
  const std::string on = "cbDBitOut 0 10 2 1\n";
  const std::string pulse = "cbDBitOut 0 10 0 1\ncbDBitOut 0 10 0 0\n";
  // A refused write must leave the line's level untouched. If the refused rising edge were
  // applied, the row would show two pulses instead of one; if the refused switching on were
  // applied, its pulse would move the axis instead of counting as off.
  const std::vector<row> rows = {
      {"accepted", "cbDConfigPort 0 10 1\n" + on + pulse, 0, {1, 0, 0}},
      {"no board: every call refused",
       "cbDeclareRevision 6.1 refused 2\ncbErrHandling 3 0 refused 2\n"
       "cbDConfigPort 0 10 1 refused 2\ncbDBitOut 0 10 2 1 refused 2\n"
       "cbDBitOut 0 10 0 1 refused 2\ncbDBitOut 0 10 0 0 refused 2\n",
       6, {0, 0, 0}},
      {"a port set-up refused leaves the port unconfigured",
       "cbDConfigPort 0 10 1 refused 10\n" + on + pulse, 4, {0, 0, 0}},
      {"a refused rising edge makes no pulse",
       "cbDConfigPort 0 10 1\n" + on + "cbDBitOut 0 10 0 1 refused 7\ncbDBitOut 0 10 0 0\n" +
           pulse,
       1, {1, 0, 0}},
      {"a refused switching on leaves the axis off",
       "cbDConfigPort 0 10 1\ncbDBitOut 0 10 2 1 refused 9\n" + pulse, 1, {0, 0, 1}},
      {"a refused call with bad arguments counts once",
       "cbDConfigPort 0 10 1\n" + on + "cbDBitOut 0 10 9 1 refused 5\n" + pulse, 1, {1, 0, 0}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    port_replay replay(0, 0);
    log_reader reader(replay);
    reader.feed(r.log);
    reader.finish();
    EXPECT_EQ(reader.refused_calls(), r.refused);
    EXPECT_EQ(replay.pulses(axis::x), r.x);
  }
}

TEST(LogReader, ALineThatIsNotACallNamesItsLine) {
  struct row {
    // The line is fed with a newline and a valid call after it, so it is judged as a finished line
    // and not as a cut one.
    std::string bad_line;
    std::string message;
  };
  // The grammar is strict: one blank between words, the exact number of arguments, no empty lines.
  // A carriage return is refused as well, and the message shows it as "?". The eleven-digit number
  // is more than a 32-bit integer can hold.
  const std::vector<row> rows = {
      {"cbDBitOut 0 10 2", "not a call of the board library: \"cbDBitOut 0 10 2\""},
      {"cbDBitOut 0 10 2 1 0", "not a call of the board library: \"cbDBitOut 0 10 2 1 0\""},
      {"cbDBitOut 0 10 x 1", "not a call of the board library: \"cbDBitOut 0 10 x 1\""},
      {"cbDBitOut  0 10 2 1", "not a call of the board library: \"cbDBitOut  0 10 2 1\""},
      {"cbDBitOut 0 10 2 1\r", "not a call of the board library: \"cbDBitOut 0 10 2 1?\""},
      {"cbDBitOut 0 10 99999999999 1",
       "not a call of the board library: \"cbDBitOut 0 10 99999999999 1\""},
      {"cbDConfigPort 0 10", "not a call of the board library: \"cbDConfigPort 0 10\""},
      {"cbErrHandling 3", "not a call of the board library: \"cbErrHandling 3\""},
      {"cbDeclareRevision six", "not a call of the board library: \"cbDeclareRevision six\""},
      {"", "not a call of the board library: \"\""},
      {"X_STEP 1", "not a call of the board library: \"X_STEP 1\""},
      {"cbDBitOut 0 10 2 1 refused", "not a call of the board library: \"cbDBitOut 0 10 2 1 refused\""},
      {"cbDBitOut 0 10 2 1 refused x",
       "not a call of the board library: \"cbDBitOut 0 10 2 1 refused x\""},
      {"cbDBitOut 0 10 2 1 refused 2 3",
       "not a call of the board library: \"cbDBitOut 0 10 2 1 refused 2 3\""},
      {"cbDBitOut 0 10 2 1 refused  2",
       "not a call of the board library: \"cbDBitOut 0 10 2 1 refused  2\""},
      {"cbDBitOut 0 10 2 1  refused 2",
       "not a call of the board library: \"cbDBitOut 0 10 2 1  refused 2\""},
      {"cbDBitOut 0 10 2 refused 2",
       "not a call of the board library: \"cbDBitOut 0 10 2 refused 2\""},
      {"cbDConfigPort 0 10 1 failed 2",
       "not a call of the board library: \"cbDConfigPort 0 10 1 failed 2\""},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.bad_line);
    std::string message;
    EXPECT_EQ(error_line<log_reader>(power_up_log() + r.bad_line + "\ncbDBitOut 0 10 0 1\n",
                                     message),
              14);
    EXPECT_EQ(message, r.message);
  }
  std::string message;
  EXPECT_EQ(error_line<log_reader>("", message), 0);
  EXPECT_EQ(message, "the log is empty: it holds no call");
}

TEST(LogReader, EveryFormOfTheRevisionReadsBack) {
  // The revision may be a whole number, a fraction, negative, in exponent form, or the word null.
  // Each log is this one call with its newline, which is enough not to count as empty.
  for (const char* revision : {"6.1", "6", "-2.5", "1e+10", "1.5e-05", "null"}) {
    SCOPED_TRACE(revision);
    std::string message;
    EXPECT_EQ(error_line<log_reader>(std::string("cbDeclareRevision ") + revision + "\n", message),
              -1);
  }
}

// A dump with a foreign variable, long identifiers for Y and a $comment
// among the changes. X starts high on its step line and on.
const std::string dump =
    "$date today $end\n$timescale 1ns $end\n$scope module port10 $end\n"
    "$var wire 1 ! X_STEP $end\n$var wire 1 \" X_DIR $end\n$var wire 1 # X_ON $end\n"
    "$var wire 1 y1 Y_STEP $end $var wire 1 y2 Y_DIR $end $var wire 1 y3 Y_ON $end\n"
    "$var wire 8 % bus $end\n$upscope $end\n$enddefinitions $end\n"
    "#0\n$dumpvars\n1!\n0\"\n1#\n0y1\n1y2\n1y3\nb00000000 %\n$end\n"
    "#10\n0!\n#20\n1!\nb11110000 %\n#30\n0!\n1\"\n#40\n1!\n"
    "$comment a note $end\n#50\n1y1\n#60\n0y1\n0y3\n#70\n1y1\n#70\n1y1\n";

TEST(VcdReader, ReplaysTheChangesFromTheStartingLevels) {
  // Traced with X_DIR low and Y_DIR high as +: X steps + at #20 and, after X_DIR rises at #30, -
  // at #40. Y steps + at #50, is switched off at #60, and its edge at #70 counts as off.
  const outcome whole = read_in_pieces<vcd_reader>(dump, dump.size(), 0, 1);
  EXPECT_EQ(whole.x, (axis_pulses{1, 1, 0}));
  EXPECT_EQ(whole.y, (axis_pulses{1, 0, 1}));
  EXPECT_EQ(whole.end, (step_point{0, 1}));
  // Only changes of the port's lines after the starting levels count: four of X_STEP, one of
  // X_DIR, three of Y_STEP and one of Y_ON. The bus is passed over, and the repeated stamp #70 is
  // accepted because time stands still but does not go back.
  EXPECT_EQ(whole.writes, 9);  // the second 1y1 at #70 is no change
  for (const std::size_t piece : {1U, 3U, 64U}) {
    SCOPED_TRACE(piece);
    EXPECT_EQ(read_in_pieces<vcd_reader>(dump, piece, 0, 1), whole);
  }
}

TEST(VcdReader, LineSevenInATraceHoldsTheToolDownToo) {
  // X on: two steps with line 7 low, two with it high, one back with it
  // low again.
  const std::string lifted =
      "$timescale 1ns $end\n$var wire 1 ! X_STEP $end\n$var wire 1 \" X_DIR $end\n"
      "$var wire 1 # X_ON $end\n$var wire 1 $ Y_STEP $end\n$var wire 1 % Y_DIR $end\n"
      "$var wire 1 & Y_ON $end\n$var wire 1 ' SPARE_7 $end\n$enddefinitions $end\n"
      "#0\n$dumpvars\n0!\n0\"\n1#\n0$\n0%\n0&\n0'\n$end\n"
      "#1\n1!\n#2\n0!\n#3\n1!\n#4\n0!\n#5\n1'\n#6\n1!\n#7\n0!\n#8\n1!\n#9\n0!\n"
      "#10\n0'\n1\"\n#11\n1!\n#12\n0!\n#13\n";
  port_replay replay(0, 1);
  vcd_reader reader(replay);
  reader.feed(lifted);
  reader.finish();
  EXPECT_EQ(replay.path().stretches(),
            (std::vector<stretch>{{2, axis::x, false}, {2, axis::x, true}, {-1, axis::x, false}}));
  EXPECT_TRUE(replay.path().lift_seen());
}

TEST(VcdReader, AFaultNamesItsLine) {
  const std::string header =
      "$timescale 1ns $end\n$var wire 1 ! X_STEP $end\n$var wire 1 \" X_DIR $end\n"
      "$var wire 1 # X_ON $end\n$var wire 1 $ Y_STEP $end\n$var wire 1 % Y_DIR $end\n"
      "$var wire 1 & Y_ON $end\n$enddefinitions $end\n";  // 8 lines
  struct row {
    std::string text;
    std::int64_t line;
    std::string message;
  };
  const std::vector<row> rows = {
      {header + "#0\n1!\n0?\n", 11, "value change of an undeclared identifier \"?\""},
      {header + "#0\nx!\n", 10, "X_STEP gets the level x: the replay needs 0 or 1"},
      {header + "#5\n1!\n#4\n", 11, "time goes back, from #5 to #4"},
      {header + "#5\n1!\n#4x\n", 11, "not a time stamp: \"#4x\""},
      {header + "#5\nhello\n", 10, "not a value change: \"hello\""},
      {header + "#0\n$comment " + std::string(longest_input_text + 1, 'c') + " $end\n#1\n", 10,
       "a word of more than 4096 characters: \"" + std::string(60, 'c') + "...\""},
      {"$timescale 1ns $end\n$var wire 1 ! X_STEP $end\n#0\n", 3,
       "expected a declaration ($var, $scope, $timescale, ...), found \"#0\""},
      {"$var wire 1 ! X_STEP $end\n$var wire 1 \" X_DIR $end\n", 2,
       "the dump ends before $enddefinitions"},
      {"$var wire 1 ! X_STEP $end\n$enddefinitions $end\n", 2,
       "declares no 1-bit variable X_DIR: not a dump of the table's port"},
      {"$var wire 2 ! X_STEP $end\n", 1, "X_STEP is declared 2 bits wide: a line is 1 bit"},
      {"$var wire 1 ! X_STEP $end\n$var wire 1 ! X_STEP $end\n", 2, "X_STEP is declared twice"},
      {"cbDBitOut 0 10 2 1\n", 1,
       "expected a declaration ($var, $scope, $timescale, ...), found \"cbDBitOut\""},
  };
  for (const row& r : rows) {
    // Shortened because one row holds a word of over 4096 characters, which would flood the output
    // of a failure.
    SCOPED_TRACE(r.text.substr(0, 200));
    std::string message;
    EXPECT_EQ(error_line<vcd_reader>(r.text, message), r.line);
    EXPECT_EQ(message, r.message);
  }
}

TEST(VcdReader, DeclarationsAreBounded) {
  std::string header =
      "$var wire 1 ! X_STEP $end\n$var wire 1 \" X_DIR $end\n$var wire 1 # X_ON $end\n"
      "$var wire 1 $ Y_STEP $end\n$var wire 1 % Y_DIR $end\n$var wire 1 & Y_ON $end\n";
  // The six port lines are already declared, so counting from 6 brings the total to exactly
  // most_variables, with one declaration per text line.
  for (std::size_t i = 6; i < vcd_reader::most_variables; ++i) {
    header += "$var wire 1 v" + std::to_string(i) + " other $end\n";
  }
  // As many as allowed, an identifier declared again among them.
  std::string message;
  // Declaring v6 again adds no new identifier, so it does not count against the limit.
  EXPECT_EQ(error_line<vcd_reader>(header + "$var wire 1 v6 again $end\n$enddefinitions $end\n",
                                   message),
            -1)
      << message;
  EXPECT_EQ(error_line<vcd_reader>(header + "$var wire 1 w other $end\n", message),
            static_cast<std::int64_t>(vcd_reader::most_variables) + 1);
  EXPECT_EQ(message, "more than 1024 variables declared: not a dump of the table's port");
}

// The head of a dump by the simulated board, up to its starting levels:
// X on, its direction towards +.
const std::string board_dump_head =
    "$timescale 1ns $end\n$scope module port10 $end\n"
    "$var wire 1 ! X_STEP $end\n$var wire 1 \" X_DIR $end\n$var wire 1 # X_ON $end\n"
    "$var wire 1 $ Y_STEP $end\n$var wire 1 % Y_DIR $end\n$var wire 1 & Y_ON $end\n"
    "$upscope $end\n$enddefinitions $end\n#0\n$dumpvars\n0!\n0\"\n1#\n0$\n0%\n0&\n$end\n";

TEST(VcdReader, ADumpThatStopsEarlyIsReplayedAsFarAsItGoes) {
  const std::string head = board_dump_head;  // 19 lines
  const std::string two_pulses = head + "#10\n1!\n#20\n0!\n#30\n1!\n#40\n0!\n";  // to line 27
  // early_line and what_is_missing describe the early end, while x_plus shows how much was still
  // replayed: 2 when the last change was dropped, 3 when it was applied.
  struct row {
    const char* what;
    std::string text;
    std::int64_t early_line;  // 0: ends as it should
    const char* what_is_missing;
    std::int64_t x_plus;
  };
  // The three reasons a dump can end early. They are only the beginnings of the reader's texts,
  // which is why the check below uses starts_with.
  const char* const cut = "the line stops without a newline, in the middle of a word";
  const char* const no_stamp = "no time stamp follows the last changes";
  const char* const in_section = "the dump stops inside a section";
  // A missing newline outranks the other reasons: "$comment stopped" is a cut word, but one blank
  // more completes the word and the open section is reported instead. "#5" may be the start of
  // "#50", so it is dropped rather than refused as time going back from #40.
  const std::vector<row> rows = {
      {"closed by a time stamp", two_pulses + "#50\n", 0, "", 2},
      {"only its definitions", head.substr(0, head.find("#0")), 0, "", 0},
      {"the starting levels, no time stamp after them", head, 19, no_stamp, 0},
      {"cut in a change", two_pulses + "#50\n1", 29, cut, 2},
      {"cut after a change, before its newline", two_pulses + "#50\n1!", 29, cut, 2},
      {"cut in a time stamp", two_pulses + "#5", 28, cut, 2},
      {"no closing time stamp", two_pulses + "#50\n1!\n", 29, no_stamp, 3},
      {"inside a $dumpall", two_pulses + "#50\n$dumpall\n1!\n", 30, in_section, 3},
      {"cut inside a $comment", two_pulses + "$comment stopped", 28, cut, 2},
      {"inside a $comment, after a blank", two_pulses + "$comment stopped ", 28, in_section, 2},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    for (const std::size_t piece : {1U, 7U, 4096U}) {
      port_replay replay(0, 1);
      vcd_reader reader(replay);
      for (std::size_t at = 0; at < r.text.size(); at += piece) {
        reader.feed(std::string_view(r.text).substr(at, piece));
      }
      reader.finish();
      EXPECT_EQ(reader.ends_early().line, r.early_line);
      EXPECT_TRUE(reader.ends_early().what.starts_with(r.what_is_missing))
          << reader.ends_early().what;
      EXPECT_EQ(replay.pulses(axis::x).plus, r.x_plus);
    }
  }
}

TEST(VcdReader, EveryVariableOfAnIdentifierFollowsIt) {
  // X_STEP and Y_STEP share "s", X_ON and Y_ON share "o", and a foreign
  // variable shares X_DIR's "d": both axes step together.
  const std::string aliased =
      "$var wire 1 s X_STEP $end\n$var wire 1 d X_DIR $end\n$var wire 1 o X_ON $end\n"
      "$var wire 1 s Y_STEP $end\n$var wire 1 e Y_DIR $end\n$var wire 1 o Y_ON $end\n"
      "$var wire 1 d probe $end\n$enddefinitions $end\n"
      "#0\n$dumpvars\n0s\n0d\n1o\n1e\n$end\n"
      "#1\n1s\n#2\n0s\n#3\n1d\n#4\n1s\n#5\n0o\n0s\n#6\n1s\n#7\n";
  for (const std::size_t piece : {1U, 4096U}) {
    SCOPED_TRACE(piece);
    // Traced: #1 steps both axes towards +. At #3 the shared "d" turns only X round, so #4 gives X
    // - and Y +. At #5 "o" switches both off, and the edge at #6 counts as off for each.
    const outcome o = read_in_pieces<vcd_reader>(aliased, piece, 0, 1);
    EXPECT_EQ(o.x, (axis_pulses{1, 1, 1}));
    EXPECT_EQ(o.y, (axis_pulses{2, 0, 1}));
    EXPECT_EQ(o.end, (step_point{0, 2}));
  }
  // A value only some of its variables can take is refused, naming the
  // first of the port's lines.
  std::string message;
  EXPECT_EQ(error_line<vcd_reader>(aliased.substr(0, aliased.find("#0")) + "#0\nxs\n", message),
            10);
  EXPECT_EQ(message, "X_STEP gets the level x: the replay needs 0 or 1");
}

}  // namespace
