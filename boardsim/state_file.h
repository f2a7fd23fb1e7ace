// The state file of port 10: eight characters '0' or '1', character i being the level of line i,
// mapped shared so that a line write is one store and the levels outlive the process.
#pragma once

#include <string>

#include "platform.h"

namespace boardsim {

inline constexpr const char* state_file_name = "board0-port10";

struct state_file_result {
  char* lines = nullptr;             // the mapped eight bytes; null when unusable
  int code = 0;                      // 0, or the fault found on the way
  std::string message;               // the report line's text when code is not 0
  std::string folder;                // the state folder, when there is one
  platform::file_identity identity;  // the file mapped
};

// The state folder: BOARDSIM_DIR, or the user's default. False, with the reason, without one.
bool state_folder(std::string& folder, std::string& error);

// The state file in folder, as reports name it.
std::string state_file_path(const std::string& folder);

// Why the state file in folder, once the file of identity, holds no longer the levels this run left
// (another program replaced, removed or resized it); empty while it holds them.
std::string state_file_lost(const std::string& folder, const platform::file_identity& identity,
                            const std::string& levels);

// Finds the state folder and makes it if needed, creates the file all low when missing, replaces it
// all low when malformed, and maps it. A malformed file gives mapped lines together with code
// state_file_malformed. The mapping is guarded against a truncation by another program: the process
// then goes on with kept_levels (eight characters the caller keeps equal to the levels), reporting
// it once while *reporting holds.
state_file_result open_state_file(const char* kept_levels, const bool* reporting);

}  // namespace boardsim
