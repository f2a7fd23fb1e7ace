// The lists of programs written for people (the README's, the Windows
// package's notes) against the figure table: a figure added to the table
// or taken out of it shows here until the lists follow.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "figure_table.h"

namespace {

// The programs that draw no figure: a list may name them besides the
// plotters.
const std::set<std::string> other_programs{"portreset", "porttime", "plotpreview", "pathreplay"};

std::string text_of(const std::string& relative) {
  std::ifstream file(std::string(STEPTABLE_SOURCE_DIR) + "/" + relative);
  EXPECT_TRUE(file) << relative;
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// The first capture of every match of pattern in text, up to the first
// match of end.
std::set<std::string> names_in(const std::string& text, const std::regex& pattern,
                               const std::regex& end) {
  std::smatch stop;
  const std::string head =
      std::regex_search(text, stop, end) ? text.substr(0, stop.position(0)) : text;
  std::set<std::string> names;
  for (auto m = std::sregex_iterator(head.begin(), head.end(), pattern); m != std::sregex_iterator();
       ++m) {
    names.insert((*m)[1]);
  }
  return names;
}

std::set<std::string> table_programs() {
  std::set<std::string> programs;
  for (const figure_name& name : table_figure_names()) {
    programs.insert(name.program);
  }
  return programs;
}

}  // namespace

TEST(FigureLists, EveryListOfProgramsNamesTheTablesPlottersAndNoOthers) {
  const std::set<std::string> expected = table_programs();
  ASSERT_FALSE(expected.empty());
  const std::string install = text_of("windows/INSTALL-WINDOWS.txt");
  struct row {
    const char* list;
    std::set<std::string> names;
  };
  for (const row& r : {
           // The bullets above the README's first section.
           row{"README.md", names_in(text_of("README.md"), std::regex("\n- `([a-z]+)"),
                                     std::regex("\n## "))},
           // The package's contents, one file a line.
           row{"INSTALL-WINDOWS.txt contents",
               names_in(install, std::regex("\n([a-z]+)\\.exe "), std::regex("drive the table"))},
       }) {
    std::set<std::string> plotters;
    for (const std::string& name : r.names) {
      if (!other_programs.contains(name)) {
        plotters.insert(name);
      }
    }
    EXPECT_EQ(plotters, expected) << r.list;
  }
  // The programs that drive the table through the board maker's library.
  std::smatch drivers;
  ASSERT_TRUE(std::regex_search(install, drivers, std::regex("\n([a-z, ]+) drive the table")));
  for (const std::string& program : table_programs()) {
    EXPECT_TRUE(drivers.str(1).find(program) != std::string::npos)
        << "INSTALL-WINDOWS.txt does not say that " << program << " drives the table";
  }
}
