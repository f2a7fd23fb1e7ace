// The state file: made whole, checked, replaced when malformed, and mapped.
#include "state_file.h"

#include <atomic>
#include <string_view>

#include "board_codes.h"
#include "call_observer.h"
#include "platform.h"
#include "whole_file.h"
#include "port_wiring.h"

namespace boardsim {
namespace {

constexpr std::size_t line_count = stepper_port::line_count;
constexpr std::string_view all_low = "00000000";
static_assert(all_low.size() == line_count);

// The index of the first character that is neither '0' nor '1', or
// line_count when the lines are well-formed. Another process may be
// writing the lines meanwhile: each is read once, so a level that flips
// between two reads is never mistaken for a bad character.
std::size_t first_bad_character(char* lines) {
  for (std::size_t i = 0; i < line_count; ++i) {
    const char level = std::atomic_ref<char>(lines[i]).load(std::memory_order_relaxed);
    if (level != '0' && level != '1') {
      return i;
    }
  }
  return line_count;
}

std::string kept_in_process(const std::string& reason) {
  return reason + "; levels are kept in this process only";
}

}  // namespace

std::string state_file_path(const std::string& folder) {
  return platform::file_path(folder, state_file_name);
}

state_file_result open_state_file(const std::string& folder,
                                  const char* kept_levels,
                                  const bool* reporting) {
  state_file_result result;
  std::string error;
  if (!make_private_folder(folder, error)) {
    result.code = code::state_folder_unusable;
    result.message =
        kept_in_process("cannot use state folder " + folder + ": " + error);
    return result;
  }
  const std::string shown_path = state_file_path(folder);
  result.path = shown_path;
  const std::string truncated_report = report_line(
      "cbDBitOut", "state file " + shown_path +
                       " was truncated during the run; "
                       "levels are kept in this process only");
  std::string malformed;  // what was wrong with the file, once replaced
  // Each round either maps a good file or changes the file; another process
  // may be creating or replacing it at the same time, so allow a few.
  for (int round = 0; round < 4; ++round) {
    platform::mapped_file file =
        platform::map_file(folder, state_file_name, line_count);
    switch (file.status) {
      case platform::map_status::missing: {
        bool created = false;
        if (!create_file_whole(folder, state_file_name, all_low,
                                         created, error)) {
          result.code = code::state_file_unusable;
          result.message = kept_in_process(error);
          return result;
        }
        continue;
      }
      case platform::map_status::wrong_size:
        malformed = std::to_string(file.found_size) + " bytes, not 8";
        break;
      case platform::map_status::mapped: {
        platform::guard_mapping(file.bytes, kept_levels, line_count,
                                truncated_report, reporting);
        const std::size_t bad = first_bad_character(file.bytes);
        if (bad == line_count) {
          result.lines = file.bytes;
          result.identity = file.identity;
          if (!malformed.empty()) {
            result.code = code::state_file_malformed;
            result.message = "state file " + shown_path + " was malformed (" +
                             malformed + "); replaced with all lines low";
          }
          return result;
        }
        platform::guard_mapping(nullptr, nullptr, 0, {}, nullptr);
        platform::unmap_file(file.bytes, line_count);
        malformed =
            "character " + std::to_string(bad) + " is neither '0' nor '1'";
        break;
      }
      case platform::map_status::failed:
        result.code = code::state_file_unusable;
        result.message =
            kept_in_process("cannot use state file: " + file.error);
        return result;
    }
    if (!replace_file_whole(folder, state_file_name, all_low,
                                      error)) {
      result.code = code::state_file_unusable;
      result.message =
          kept_in_process("state file " + shown_path + " is malformed (" +
                          malformed + ") and " + error);
      return result;
    }
  }
  result.code = code::state_file_unusable;
  result.message = kept_in_process("state file " + shown_path +
                                   " kept changing while it was opened");
  return result;
}

}  // namespace boardsim
