// The file operations under the state file, where a race between processes
// is too narrow to provoke through the library: creating must never replace
// a file that another process made meanwhile, and neither operation may
// leave its temporary file behind.
#include "whole_file.h"

#include <vector>

#include "board_test.h"

namespace {

using platform_files = board_test;
namespace platform = boardsim;

std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.push_back(entry.path().filename().string());
  }
  return names;
}

TEST_F(platform_files, CreatingMakesTheFileButNeverReplacesOne) {
  const std::string folder = root().string();
  bool created = false;
  std::string error;

  ASSERT_TRUE(
      platform::put_file_whole(folder, "port", "00000000", false, created, error))
      << error;
  EXPECT_TRUE(created);
  EXPECT_EQ(read_file(root() / "port"), "00000000");

  write_file(root() / "port", "11111111");  // made by another process
  ASSERT_TRUE(
      platform::put_file_whole(folder, "port", "00000000", false, created, error))
      << error;
  EXPECT_FALSE(created);
  EXPECT_EQ(read_file(root() / "port"), "11111111");
  EXPECT_EQ(names_in(root()), std::vector<std::string>{"port"});
}

TEST_F(platform_files, ReplacingSwapsInTheWholeNewFile) {
  write_file(root() / "port", "malformed contents");
  bool created = false;
  std::string error;

  ASSERT_TRUE(
      platform::put_file_whole(root().string(), "port", "00000000", true, created, error))
      << error;
  EXPECT_EQ(read_file(root() / "port"), "00000000");
  EXPECT_EQ(names_in(root()), std::vector<std::string>{"port"});
}

}  // namespace
