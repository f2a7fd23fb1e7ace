// The state file of port 10: eight characters '0' or '1', character i
// being the level of line i, mapped shared so that a line write is one
// store and the levels outlive the process.
#pragma once

#include <cstdint>
#include <string>

#include "platform.h"

namespace boardsim {

inline constexpr const char* state_file_name = "board0-port10";

struct state_file_result {
  char* lines = nullptr;             // the mapped eight bytes; null when unusable
  int code = 0;                      // 0, or the fault found on the way
  std::string message;               // the report line's text when code is not 0
  platform::file_identity identity;  // the file mapped
};

// Whether the state file in folder is still the file of identity, of 8
// bytes. When it is the same file of another size, size tells which.
enum class state_file_change { none, truncated, extended, replaced, removed, unknown };
state_file_change state_file_changed(const std::string& folder,
                                     const platform::file_identity& identity, std::uint64_t& size);

// The state file in folder, as reports name it.
std::string state_file_path(const std::string& folder);

// Makes the state folder if needed, creates the file all low when missing,
// replaces it all low when malformed, and maps it. A malformed file gives
// mapped lines together with code state_file_malformed. The mapping is
// guarded against a truncation by another program: the process then goes
// on with kept_levels (eight characters the caller keeps equal to the
// levels), reporting it once while *reporting holds.
state_file_result open_state_file(const std::string& folder, const char* kept_levels,
                                  const bool* reporting);

}  // namespace boardsim
