// The dragon curve: its folding sequence, set-up, turns and walk.
#include "dragon_path.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "counting_run.h"

// The expected values follow from the odd part of k: with the twos divided out, 1 modulo 4 gives 0
// and 3 modulo 4 gives 1. So k = 12 has the odd part 3 and gives 1, while k = 10 has the odd part
// 5 and gives 0.
TEST(FoldTurn, IsTheRegularPaperFoldingSequence) {
  std::vector<int> first_sixteen;
  for (std::int32_t k = 1; k <= 16; ++k) {
    first_sixteen.push_back(fold_turn(k));
  }
  EXPECT_EQ(first_sixteen, (std::vector<int>{0, 0, 1, 0, 0, 1, 1, 0, 0, 0, 1, 1, 0, 1, 1, 0}));
  // Where 4m passes the 32-bit range: k = 2^29 and beyond.
  EXPECT_EQ(fold_turn(1 << 29), 0);
  EXPECT_EQ(fold_turn(3 << 29), 1);
  EXPECT_EQ(fold_turn(1 << 30), 0);
  EXPECT_EQ(fold_turn(2147483647), 1);  // odd, 3 mod 4
}

TEST(DragonSetup, SegmentCountIsTwoToTheOrderPlusFive) {
  // The count does not fall below 1, so order -100 gives the same single segment as order -5.
  // Order 25 gives 2^30; one order more would be 2^31, which no longer fits the int of this table.
  for (const auto& [order, count] : std::vector<std::pair<int, int>>{
           {-100, 1}, {-5, 1}, {-4, 2}, {-3, 4}, {0, 32}, {2, 128}, {5, 1024}, {25, 1 << 30}}) {
    EXPECT_EQ(dragon_setup({order, 0.75, 0}).segment_count, count) << order;
  }
}

TEST(DragonTransition, TableAgreesWithTheTurnRules) {
  // Every reachable state: back is a neighbour of the heading.
  for (int heading = 0; heading < 4; ++heading) {
    for (const int back : {(heading + 1) % 4, (heading + 3) % 4}) {
      for (int turn = 0; turn < 2; ++turn) {
        // Each case needs a fresh state, because the expected position is counted from (0, 0).
        dragon_state s;
        s.heading = heading;
        s.back = back;
        s.two_c = 1.5;
        dragon_transition(s, turn);
        // Headings run 0 = +Y, 1 = -X, 2 = -Y, 3 = +X, as the dx and dy tables below show. Turn 0
        // goes one quarter down and turn 1 one quarter up; the + 3 stands for - 1 so that the
        // remainder stays non-negative.
        const int new_heading = turn == 0 ? (heading + 3) % 4 : (heading + 1) % 4;
        EXPECT_EQ(s.heading, new_heading);
        EXPECT_EQ(s.back, (heading + 2) % 4);
        // The point moves by two_c along the new heading exactly when the
        // turn undoes the one before it.
        const bool moves = new_heading == (back + 2) % 4;
        // For example, heading 3 with back 2 and turn 1 gives the new heading 0, which equals (2 +
        // 2) % 4, so y grows by 1.5. With turn 0 the new heading is 2 and the point stays.
        const double step = moves ? 1.5 : 0.0;
        const double dx[4] = {0, -step, 0, step};
        const double dy[4] = {step, 0, -step, 0};
        EXPECT_EQ(s.x_mm, dx[new_heading]) << heading << " " << back << " " << turn;
        EXPECT_EQ(s.y_mm, dy[new_heading]) << heading << " " << back << " " << turn;
      }
    }
  }
}

namespace {

struct dragon_walk_result {
  std::vector<std::string> moves;  // "k:+Y" for each index that moved the point
  double x_mm, y_mm;
  // The extremes start from the origin, so they cover the start point as well as the points
  // reached.
  double min_x, max_x, min_y, max_y;
  bool points_distinct;
};

// The curve's own walk without the engine: every index's transition.
dragon_walk_result walk(std::int32_t order, double c) {
  dragon_state s = dragon_setup({order, c, 0});
  dragon_walk_result r{{}, 0, 0, 0, 0, 0, 0, true};
  std::set<std::pair<double, double>> visited{{0.0, 0.0}};
  // With segment_count 1 the loop does not run at all, since k starts at 1.
  for (; s.k < s.segment_count; ++s.k) {
    const double x = s.x_mm;
    const double y = s.y_mm;
    dragon_transition(s, fold_turn(s.k));
    // Many transitions only change the heading, so an index is recorded only when the position
    // differs from the one before it.
    if (s.x_mm != x || s.y_mm != y) {
      const char* direction = s.x_mm > x ? "+X" : s.x_mm < x ? "-X" : s.y_mm > y ? "+Y" : "-Y";
      r.moves.push_back(std::to_string(s.k) + ":" + direction);
      // The origin is already in the set, so a return to the start counts as a repeat too. Once
      // false, the flag stays false.
      r.points_distinct = r.points_distinct && visited.insert({s.x_mm, s.y_mm}).second;
      // The exact comparison relies on c = 0.75, whose multiples of 1.5 mm are exact in a double.
      // With c = 0.3 the sums round, 1.2 + 0.6 giving 1.7999999999999998, and the difference would
      // no longer equal 2 * c.
      const bool one_axis_two_c = (s.x_mm == x && std::abs(s.y_mm - y) == 2 * c) ||
                                  (s.y_mm == y && std::abs(s.x_mm - x) == 2 * c);
      EXPECT_TRUE(one_axis_two_c) << "k " << s.k;
    }
    r.min_x = std::min(r.min_x, s.x_mm);
    r.max_x = std::max(r.max_x, s.x_mm);
    r.min_y = std::min(r.min_y, s.y_mm);
    r.max_y = std::max(r.max_y, s.y_mm);
  }
  r.x_mm = s.x_mm;
  r.y_mm = s.y_mm;
  return r;
}

}  // namespace

TEST(DragonWalk, OrderZeroMakesTheFifteenKnownMoves) {
  const dragon_walk_result r = walk(0, 0.75);
  EXPECT_EQ(r.moves, (std::vector<std::string>{"3:+Y", "4:+X", "6:+X", "8:+X", "11:-Y", "13:-Y",
                                               "14:+X", "16:+X", "19:-Y", "20:-X", "22:-X", "25:-Y",
                                               "27:-Y", "29:-Y", "30:+X"}));
  // Six moves to +X and two to -X leave 4 * 1.5 = 6 mm; one to +Y and six to -Y leave -5 * 1.5 =
  // -7.5 mm.
  EXPECT_EQ(r.x_mm, 6.0);
  EXPECT_EQ(r.y_mm, -7.5);
}

TEST(DragonWalk, SmallOrdersAndOrderFive) {
  // Order -5 has no index to visit, order -4 has only k = 1, which turns without moving, and order
  // -3 reaches k = 3, the first index that moves the point.
  EXPECT_TRUE(walk(-5, 0.75).moves.empty());
  EXPECT_TRUE(walk(-4, 0.75).moves.empty());
  EXPECT_EQ(walk(-3, 0.75).moves, std::vector<std::string>{"3:+Y"});

  const dragon_walk_result r = walk(5, 0.75);
  EXPECT_EQ(r.moves.size(), 511U);
  EXPECT_EQ(r.x_mm, 0.0);
  EXPECT_EQ(r.y_mm, 46.5);
  EXPECT_GE(r.min_x, -30.0);
  EXPECT_LE(r.max_x, 15.0);
  EXPECT_GE(r.min_y, -15.0);
  EXPECT_LE(r.max_y, 54.0);
}

TEST(DragonWalk, NoPointIsVisitedTwice) {
  for (std::int32_t order = -5; order <= 10; ++order) {
    const dragon_walk_result r = walk(order, 0.75);
    EXPECT_TRUE(r.points_distinct) << "order " << order;
    // Order -5 is left out because its shift count would be -1, which is undefined. From -4 on the
    // formula holds: 2^0 - 1 = 0 moves, then 1, 3, 7 and so on.
    if (order >= -4) {
      EXPECT_EQ(r.moves.size(), (std::size_t{1} << (order + 4)) - 1) << "order " << order;
    }
  }
}

// The figures below come from tests/curves/golden_figures.py (its
// dragon-targets table), a separate computation of the dragon's rules: the
// fold turn from its closed form, the heading turned a quarter, the point
// moved where a turn undoes the one before. Unequal calibrations, one of
// them negative: 80 steps/mm on X, -60 on Y. Order -1, c = 0.3 mm.
const machine_config unequal_axes{{400, 5.0, 1}, {150, -2.5, 0}};
const dragon_params golden_dragon{-1, 0.3, 1};

TEST(DragonGeometry, PointsAndTargetsMatchTheGoldenTable) {
  struct row {
    std::int32_t k, heading, back;
    double x_mm, y_mm, target_x, target_y;
  };
  const motion_state motion = motion_setup(unequal_axes, golden_dragon.delay);
  dragon_state s = dragon_setup(golden_dragon);
  EXPECT_EQ(s.segment_count, 16);
  // The rows must follow one another without a gap, since one state is carried through all of
  // them. The X value at k = 8 is 1.7999999999999998 and not 1.8 because the position is a running
  // sum of 0.6 mm steps. The negative Y calibration turns y = 0.6 mm into the target -36.
  for (const row& c : {
           row{1, 0, 3, 0.0, 0.0, 0.0, 0.0},
           row{2, 3, 2, 0.0, 0.0, 0.0, 0.0},
           row{3, 0, 1, 0.0, 0.6, 0.0, -36.0},
           row{4, 3, 2, 0.6, 0.6, 48.0, -36.0},
           row{5, 2, 1, 0.6, 0.6, 48.0, -36.0},
           row{6, 3, 0, 1.2, 0.6, 96.0, -36.0},
           row{7, 0, 1, 1.2, 0.6, 96.0, -36.0},
           row{8, 3, 2, 1.7999999999999998, 0.6, 144.0, -36.0},
           row{9, 2, 1, 1.7999999999999998, 0.6, 144.0, -36.0},
           row{10, 1, 0, 1.7999999999999998, 0.6, 144.0, -36.0},
           row{11, 2, 3, 1.7999999999999998, 0.0, 144.0, 0.0},
           row{12, 3, 0, 1.7999999999999998, 0.0, 144.0, 0.0},
           row{13, 2, 1, 1.7999999999999998, -0.6, 144.0, 36.0},
           row{14, 3, 0, 2.4, -0.6, 192.0, 36.0},
           row{15, 0, 1, 2.4, -0.6, 192.0, 36.0},
       }) {
    SCOPED_TRACE(testing::Message() << "k " << c.k);
    ASSERT_EQ(s.k, c.k);
    dragon_transition(s, fold_turn(s.k));
    EXPECT_EQ(s.heading, c.heading);
    EXPECT_EQ(s.back, c.back);
    EXPECT_EQ(s.x_mm, c.x_mm);
    EXPECT_EQ(s.y_mm, c.y_mm);
    const step_target target = dragon_target(s, motion.kx, motion.ky);
    EXPECT_EQ(target.x, c.target_x);
    EXPECT_EQ(target.y, c.target_y);
    s.k = s.k + 1;
  }
}

// All 15 indices count as segments, though only seven of them move the point. The pulse counts and
// the end position are separate expectations: 184 pulses to X+ go with an end position of 192.
TEST(DragonGeometry, TheWalkStepsToEveryPointInTurn) {
  motion_state motion = motion_setup(unequal_axes, golden_dragon.delay);
  dragon_state s = dragon_setup(golden_dragon);
  counting_run run;
  dragon_walk_through(run, s, motion);
  EXPECT_EQ(s.k, 16);
  // Segments, X+ X- Y+ Y- pulses, end position, pacing total.
  EXPECT_EQ(totals_of(run, motion),
            (walk_totals{15, 184, 0, 68, 34, 192.0, 36.0, 4281.689332234796}));
}
