// plotpreview of a G-code program planned by its accelerations, as a
// whole process: the plan's exact duration and its parts, the comparison
// with a delay, the plan's files, and the files it must not write over.
#include <cstdio>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "gcode_plan.h"
#include "gcode_reader.h"
#include "whole_process.h"

namespace {

const std::string config = "400 5.0 1\n400 5.0 0\n";  // 80 steps per millimetre
// The arc is a half circle of radius 5 about (10, 5); with the rapids and the dwell, the report
// has moves, lifts and dwells to tell apart.
const std::string drawing =
    "G0 X2\nG1 X10 F1200\nG3 X10 Y10 I0 J5\nG4 P0.25\nG1 X0 Y10 F3000\nG0 X0 Y0\n";
const std::vector<std::string> planned = {"gcode", "part.nc",          "--lift", "--acceleration-x",
                                          "500",   "--acceleration-y", "400"};

// Looks after pattern, itself regex text, for the first decimal number followed by " s" on the
// same line: "  dwells: " gives 0.25 for "  dwells: 0.250 s". A miss is a non-fatal failure, since
// ASSERT macros need a void function.
double seconds_of(const std::string& report, const std::string& pattern) {
  std::smatch m;
  if (!std::regex_search(report, m, std::regex(pattern + R"([^\n]*?(\d+\.\d+) s)"))) {
    ADD_FAILURE() << pattern << " not in " << report;
    return 0.0;
  }
  return std::stod(m[1].str());
}

int line_count(const std::string& text) {
  int lines = 0;
  for (const char c : text) {
    lines += c == '\n' ? 1 : 0;
  }
  return lines;
}

class PlanReport : public WholeProcess {
 protected:
  program_run preview(std::vector<std::string> args) const {
    return run(PLOTPREVIEW_PROGRAM, "", {}, args);
  }
  // A file that cannot be opened reads as an empty string.
  std::string read_work(const std::string& name) const {
    std::ifstream in(work_folder + "/" + name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
};

}  // namespace

TEST_F(PlanReport, GivesThePlansExactDurationAsTheSumOfItsPartsAndWritesThePlan) {
  write_config(config);
  write_file("part.nc", drawing);
  const program_run r = preview(joined({"--compare-delay", "20", "--plan", "p"}, planned));
  ASSERT_EQ(r.result.exit_code, 0) << r.result.out << r.result.err;
  const std::string& report = r.result.out;

  table_settings settings;
  settings.lift = true;
  settings.acceleration_x = 500.0;
  settings.acceleration_y = 400.0;
  const gcode_reading reading = read_gcode_text(drawing, "part.nc");
  const motion_plan plan = plan_gcode({reading.program, settings, false, 80.0, 80.0});
  char exact[64];
  std::snprintf(exact, sizeof exact, "(%.3f s), exact from the plan", plan.duration_s);
  EXPECT_NE(report.find(exact), std::string::npos) << report;
  const double parts = seconds_of(report, "  moves: ") + seconds_of(report, "  dwells: ") +
                       seconds_of(report, "  lift: ");
  // Four figures rounded to milliseconds disagree by less than 2 ms and by a whole number of them,
  // so a difference of 1 ms has to pass.
  EXPECT_NEAR(seconds_of(report, "Planned duration: "), parts, 1.5e-3);
  EXPECT_NE(report.find("Paced by a delay of 20 units instead: "), std::string::npos) << report;

  EXPECT_EQ(line_count(read_work("p.csv")), static_cast<int>(plan.moves.size()) + 1);
  EXPECT_TRUE(read_work("p.csv").starts_with("line,length_mm,entry_mm_s,cruise_mm_s,exit_mm_s"));
  EXPECT_TRUE(read_work("p.svg").ends_with("</svg>\n"));
  EXPECT_NE(report.find("The plan: p.csv, its speed over time: p.svg\n"), std::string::npos);

  const program_run plain = preview(planned);
  EXPECT_NE(plain.result.out.find("Paced by a delay instead: --compare-delay UNITS tells how long"),
            std::string::npos);
}

TEST_F(PlanReport, ThePlansFilesNeverGoOverTheReportAndNeedAPlan) {
  write_config(config);
  write_file("part.nc", drawing);
  std::string command = "\"$P\" --plan out";
  for (const std::string& word : planned) {
    command += " " + word;
  }
  const auto over_output = process_runner::run("/bin/sh", {"-c", command + " > out.csv"},
                                               {{"P", PLOTPREVIEW_PROGRAM}}, {}, work_folder);
  EXPECT_EQ(over_output.exit_code, 2);
  EXPECT_NE(over_output.err.find("--plan out.csv names the report's standard output: the plan"),
            std::string::npos)
      << over_output.err;
  // The shell creates out.csv before the program starts; still empty, it holds neither the report
  // nor the plan.
  EXPECT_EQ(read_work("out.csv"), "");

  // Without accelerations the run has no plan to write, which ends with 1, not with the 2 of a
  // clash of names.
  const program_run unplanned =
      run(PLOTPREVIEW_PROGRAM, "20\n", {}, {"--plan", "p", "gcode", "part.nc"});
  EXPECT_EQ(unplanned.result.exit_code, 1);
  EXPECT_NE(unplanned.result.err.find("--plan needs a run paced by its plan"), std::string::npos)
      << unplanned.result.err;
}
