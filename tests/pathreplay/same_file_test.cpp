// Whether two paths name one file, as a program checks its output against
// its inputs: through every kind of second name.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "same_file.h"

namespace {

namespace fs = std::filesystem;
using pathreplay::names_same_file;

// Builds a small folder of real files and links, then asks whether pairs of paths lead to the same
// file. The folder is made anew before a test and removed after it, so links can be added freely.
// The answer must follow the file itself and not the spelling of its path or its content.
class SameFile : public testing::Test {
 protected:
  void SetUp() override {
    // The random number keeps runs at the same time out of each other's folder.
    folder = fs::temp_directory_path() /
             ("same_file_test_" + std::to_string(std::random_device{}()));
    fs::create_directories(folder / "sub");
    std::ofstream(folder / "board.log") << "cbDConfigPort 0 10 1\n";
    std::ofstream(folder / "other.log") << "cbDConfigPort 0 10 1\n";  // same text
  }
  void TearDown() override { fs::remove_all(folder); }
  // Joins without tidying the path, so "sub/../board.log" reaches the check as spelled.
  std::string at(const std::string& name) const { return (folder / name).string(); }

  fs::path folder;
};

TEST_F(SameFile, EveryNameOfAFileIsThatFile) {
  fs::create_hard_link(folder / "board.log", folder / "hard.log");
  fs::create_symlink(folder / "board.log", folder / "soft.log");
  // A relative target counts from the link's own folder, so this leads from sub to soft.log and on
  // to board.log.
  fs::create_symlink("../soft.log", folder / "sub" / "chain.log");
  fs::create_symlink(folder / "gone.log", folder / "dangling.log");
  struct row {
    std::string output;
    std::string input;
    bool same;
  };
  const std::vector<row> rows = {
      {at("board.log"), at("board.log"), true},
      {at("sub/../board.log"), at("board.log"), true},
      {at("./board.log"), at("board.log"), true},
      {at("hard.log"), at("board.log"), true},
      {at("soft.log"), at("board.log"), true},
      {at("board.log"), at("soft.log"), true},
      {at("sub/chain.log"), at("board.log"), true},
      {at("other.log"), at("board.log"), false},  // alike, yet another file
      {at("new.svg"), at("board.log"), false},    // not yet made
      {at("dangling.log"), at("board.log"), false},
      {at("new.svg"), at("gone.log"), false},
      {at("sub"), at("board.log"), false},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.output + " and " + r.input);
    EXPECT_EQ(names_same_file(r.output, r.input), r.same);
  }
}

}  // namespace
