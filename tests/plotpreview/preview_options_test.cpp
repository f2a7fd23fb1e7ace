// The preview's command line: what it accepts, and every kind of bad usage.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "figure_table.h"
#include "preview_options.h"

namespace {

// Tests the command line's parser directly, without starting the program. parse puts a program
// name in front, as main would receive it, and passes the count and the pointers on. An empty
// problem means the words were accepted, so the tests check it before they rely on the options;
// for bad usage, problem holds the message. The vector of words ends with the call, while the
// literals it points to live on.
parsed_options parse(std::vector<const char*> words) {
  words.insert(words.begin(), "plotpreview");
  return parse_preview_options(static_cast<int>(words.size()), words.data());
}

TEST(PreviewOptions, OptionsGoBeforeOrAfterTheFigure) {
  const parsed_options p =
      parse({"--svg", "a.svg", "dragon", "--travel", "-1,2,-3,4", "--call-time", "250"});
  ASSERT_EQ(p.problem, "");
  EXPECT_EQ(p.options.figure, "dragon");
  EXPECT_TRUE(p.options.figure_arguments.empty());
  EXPECT_EQ(p.options.svg, "a.svg");
  // Fatal, because the next line reads through the optional.
  ASSERT_TRUE(p.options.travel);
  EXPECT_EQ(p.options.travel->y_min, -3.0);
  ASSERT_TRUE(p.options.call_time_us);
  EXPECT_EQ(*p.options.call_time_us, 250.0);

  // The bounds are taken, and -0 is 0.
  EXPECT_EQ(*parse({"spiral", "--call-time", "1e6"}).options.call_time_us, 1e6);
  // -0.0 compares equal to 0.0, so the sign bit needs a check of its own.
  const double zero = *parse({"spiral", "--call-time", "-0"}).options.call_time_us;
  EXPECT_EQ(zero, 0.0);
  EXPECT_FALSE(std::signbit(zero));

  const parsed_options plain = parse({"spiral"});
  ASSERT_EQ(plain.problem, "");
  EXPECT_EQ(plain.options.figure, "spiral");
  EXPECT_FALSE(plain.options.travel);
  EXPECT_FALSE(plain.options.call_time_us);
  EXPECT_TRUE(parse({"spiral", "--help"}).options.help);
  // A request for help wins over an unknown option beside it.
  EXPECT_TRUE(parse({"--fast", "-h"}).options.help);

  const parsed_options file = parse({"gcode", "--svg", "a.svg", "part.nc"});
  ASSERT_EQ(file.problem, "");
  EXPECT_EQ(file.options.figure, "gcode");
  // a.svg belongs to --svg, so part.nc alone is left for the figure.
  EXPECT_EQ(file.options.figure_arguments, std::vector<std::string>{"part.nc"});
}

TEST(PreviewOptions, BadUsageIsNamed) {
  // Built from the table, so a new figure lengthens the expected messages by itself; rfind from
  // position 0 below tests that the list starts with the three known ones.
  std::string figures;  // the table's, in its order
  for (const figure_name& name : table_figure_names()) {
    figures += (figures.empty() ? "" : ", ") + std::string(name.figure);
  }
  ASSERT_EQ(figures.rfind("spiral, dragon, gcode", 0), 0U);
  const std::pair<std::vector<const char*>, std::string> rows[] = {
      {{}, "no figure named: " + figures},
      {{"circle"}, "unknown figure circle: " + figures},
      {{"spiral", "dragon"}, "spiral takes no arguments, not dragon"},
      {{"gcode"}, "gcode takes one FILE"},
      {{"gcode", "a.nc", "b.nc"}, "gcode takes one FILE"},
      {{"spiral", "--fast"}, "The following argument was not expected: --fast"},
      {{"spiral", "--svg"}, "--svg: 1 required TEXT missing"},
      {{"spiral", "--svg", "a.svg", "--svg", "b.svg"}, "--svg: At Most 1 required but received 2"},
      {{"spiral", "--call-time", "1", "--call-time", "1"},
       "--call-time: At Most 1 required but received 2"},
      {{"spiral", "--svg", ""}, "--svg needs a file name"},
      {{"spiral", "--travel", "1,2"}, "--travel takes XMIN,XMAX,YMIN,YMAX in mm, each minimum not above its maximum, not 1,2"},
      {{"spiral", "--call-time", "-1"}, "--call-time takes microseconds, 0 to 1000000, not -1"},
      {{"spiral", "--call-time", "fast"}, "--call-time takes microseconds, 0 to 1000000, not fast"},
      {{"spiral", "--call-time", "inf"}, "--call-time takes microseconds, 0 to 1000000, not inf"},
      {{"spiral", "--call-time", "1000000.1"},
       "--call-time takes microseconds, 0 to 1000000, not 1000000.1"},
      {{"spiral", "--call-time", "1e300"}, "--call-time takes microseconds, 0 to 1000000, not 1e300"},
      {{"spiral", "--call-time", "nan"}, "--call-time takes microseconds, 0 to 1000000, not nan"},
  };
  // Messages are compared whole. The rows for --call-time include 1000000.1, just past the bound,
  // and nan, which is neither below 0 nor above 1000000 and so passes a check made of those two
  // comparisons.
  for (const auto& [words, problem] : rows) {
    EXPECT_EQ(parse(words).problem, problem);
  }
}

}  // namespace
