#include "state_file.h"

#include <atomic>
#include <string_view>

#include "board_codes.h"
#include "call_observer.h"
#include "platform.h"
#include "port_wiring.h"
#include "whole_file.h"

namespace boardsim {
namespace {

constexpr std::size_t line_count = stepper_port::line_count;
constexpr std::string_view all_low = "00000000";
static_assert(all_low.size() == line_count);

// The index of the first character that is neither '0' nor '1', or line_count when the lines are
// well-formed. Another process may be writing the lines meanwhile: each is read once, so a level
// that flips between two reads is never mistaken for a bad character.
std::size_t first_bad_character(char* lines) {
  for (std::size_t i = 0; i < line_count; ++i) {
    const char level = std::atomic_ref<char>(lines[i]).load(std::memory_order_relaxed);
    if (level != '0' && level != '1') {
      return i;
    }
  }
  return line_count;
}

state_file_result& unusable(state_file_result& result, const std::string& reason,
                            int fault = code::state_file_unusable) {
  result.code = fault;
  result.message = reason + "; levels are kept in this process only";
  return result;
}

}  // namespace

bool state_folder(std::string& folder, std::string& error) {
  folder = platform::environment("BOARDSIM_DIR");
  if (folder.empty() && platform::user_state_folder(folder, error)) {
    folder = file_path(folder, "boardsim");
  }
  return !folder.empty();
}

std::string state_file_path(const std::string& folder) {
  return file_path(folder, state_file_name);
}

std::string state_file_lost(const std::string& folder, const platform::file_identity& identity,
                            const std::string& levels) {
  const std::string path = state_file_path(folder);
  const platform::file_status now = platform::look_up(path);
  const char* what = nullptr;
  if (!now.found) {
    what = now.missing ? "removed" : nullptr;
  } else if (now.identity != identity) {
    what = "replaced";
  } else if (now.size < line_count) {
    what = "truncated";
  } else if (now.size > line_count) {
    // The levels are still its first bytes; what follows is another program's.
    return "state file " + path + " was extended during the run to " + std::to_string(now.size) +
           " bytes; its first 8 hold the levels this run left (" + levels +
           "), and the next configuration replaces it all low";
  }
  return what == nullptr
             ? std::string()
             : "state file " + path + " was " + what +
                   " during the run; the levels this run left (" + levels + ") are not in it";
}

state_file_result open_state_file(const char* kept_levels, const bool* reporting) {
  state_file_result result;
  std::string error;
  const std::string& folder = result.folder;
  if (!state_folder(result.folder, error)) {
    return unusable(result, error, code::state_folder_unusable);
  }
  if (!make_private_folder(folder, error)) {
    return unusable(result, "cannot use state folder " + folder + ": " + error,
                    code::state_folder_unusable);
  }
  const std::string shown_path = state_file_path(folder);
  const std::string truncated_report = report_line(
      "cbDBitOut", "state file " + shown_path +
                       " was truncated during the run; levels are kept in this process only");
  std::string malformed;  // what was wrong with the file, once replaced
  // Each round either maps a good file or changes the file; another process may be creating or
  // replacing it at the same time, so allow a few.
  for (int round = 0; round < 4; ++round) {
    bool missing = false;
    char* lines = nullptr;
    bool created = false;
    bool dangling = false;
    const platform::file_handle file = platform::open_existing(shown_path, missing, dangling);
    if (file == platform::no_file && missing) {
      if (!put_file_whole(folder, state_file_name, all_low, false, created, error)) {
        return unusable(result, error);
      }
      continue;
    }
    if (file == platform::no_file) {
      // A link to nothing: creating the file would find the name taken, over and over.
      error = dangling ? shown_path + " is a symbolic link to a file that does not exist"
                       : "cannot open " + shown_path + ": " + platform::last_error();
      return unusable(result, "cannot use state file: " + error);
    }
    const platform::file_status status = platform::status_of(file);
    result.identity = status.identity;  // of the file mapped, once one is
    if (status.kind != platform::file_kind::disk) {
      error = shown_path + " is not a regular file";
    } else if (!status.found) {
      error = "cannot examine " + shown_path + ": " + platform::last_error();
    } else if (status.size != line_count) {
      malformed = std::to_string(status.size) + " bytes, not 8";
    } else if ((lines = platform::map_shared(file, line_count)) == nullptr) {
      error = "cannot map " + shown_path + ": " + platform::last_error();
    }
    platform::close_file(file);  // the mapping keeps the file
    if (lines == nullptr && malformed.empty()) {
      return unusable(result, "cannot use state file: " + error);
    }
    if (lines != nullptr) {
      platform::guard_mapping(lines, kept_levels, line_count, truncated_report, reporting);
      const std::size_t bad = first_bad_character(lines);
      if (bad == line_count) {
        result.lines = lines;
        if (!malformed.empty()) {
          result.code = code::state_file_malformed;
          result.message = "state file " + shown_path + " was malformed (" + malformed +
                           "); replaced with all lines low";
        }
        return result;
      }
      platform::guard_mapping(nullptr, nullptr, 0, {}, nullptr);
      platform::unmap(lines, line_count);
      malformed = "character " + std::to_string(bad) + " is neither '0' nor '1'";
    }
    if (!put_file_whole(folder, state_file_name, all_low, true, created, error)) {
      return unusable(
          result, "state file " + shown_path + " is malformed (" + malformed + ") and " + error);
    }
  }
  return unusable(result, "state file " + shown_path + " kept changing while it was opened");
}
}  // namespace boardsim
