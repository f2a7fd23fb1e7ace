// What a Wine test of one Windows program needs from the Windows stage
// (tools/run-windows-tests): the mingw64 build, the Wine loader, and a
// fresh folder of the test's own with a programs/ folder in it.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "wine_support.h"

struct wine_stage {
  std::filesystem::path build;  // STEPTABLE_WINDOWS_BUILD
  std::string loader;           // wine_support::wine_loader()
  std::filesystem::path root;   // emptied and made
};

// Empty outside the Windows stage, where STEPTABLE_WINDOWS_BUILD is unset.
inline std::optional<wine_stage> wine_stage_for(const std::string& program) {
  const char* build = std::getenv("STEPTABLE_WINDOWS_BUILD");
  if (build == nullptr) {
    return std::nullopt;
  }
  wine_stage stage{build, wine_support::wine_loader(),
                   std::filesystem::temp_directory_path() /
                       ("steptable-wine-" + program + "-" + std::to_string(::getpid()))};
  std::filesystem::remove_all(stage.root);
  std::filesystem::create_directories(stage.root / "programs");
  return stage;
}
