/*
 * Creates folders and writes files so that a failure comes back as false with a sentence in error.
 * A file's content goes first to a uniquely named temporary in the destination folder, and only a
 * complete one is handed to platform::place under its final name. Folders are built one path
 * component at a time, parents first. The functions keep no state between calls except the counter
 * behind the temporary names.
 */
#include "whole_file.h"

#include <algorithm>

#include "platform.h"

namespace boardsim {
namespace {

// A new file in folder holding content, under a name no other process uses: the process id and a
// counter, tried again while a name is taken.
bool write_temporary(const std::string& folder, const char* name, std::string_view content,
                     std::string& temporary, std::string& error) {
  static unsigned counter = 0;
  for (int attempt = 0; attempt < 100; ++attempt) {
    // The counter goes up on each attempt, so a retry never repeats the name just refused.
    const std::string unique = std::string(".") + name + "." +
                               std::to_string(platform::process_id()) + "." +
                               std::to_string(++counter);
    temporary = file_path(folder, unique.c_str());
    bool exists = false;
    const platform::file_handle file = platform::create_new(temporary, true, exists);
    // Only a taken name is worth another attempt; any other failure to create ends the loop at
    // once with the system's reason.
    if (file == platform::no_file && exists) {
      continue;
    }
    if (file == platform::no_file) {
      error = "cannot create a file in " + folder + ": " + platform::last_error();
      return false;
    }
    const platform::quiet_writes quiet;
    const bool written = platform::write_all(file, content.data(), content.size());
    if (!written) {
      // The reason is read before the removal, whose own system calls could replace it.
      error = "cannot write " + temporary + ": " + platform::last_error();
      platform::remove_file(temporary);
    }
    platform::close_file(file);
    return written;
  }
  error = "cannot create a file in " + folder + ": every temporary name is taken";
  return false;
}

// One folder of the path, made unless it is one already.
bool make_folder(const std::string& path, std::string& error) {
  bool exists = false;
  if (platform::make_folder(path, exists)) {
    return true;
  }
  // Saved now, because look_up may change the last error before the message is built.
  const std::string reason = platform::last_error();
  const platform::file_status status = platform::look_up(path);
  // A folder already there counts as success, so one that another process makes at the same moment
  // does no harm.
  if (status.kind == platform::file_kind::folder) {
    return true;
  }
  if (!exists) {
    error = "cannot create " + path + ": " + reason;
  } else if (status.missing) {
    error = path + " is a symbolic link to nothing";
  } else {
    error = path + " exists and is not a folder";
  }
  return false;
}

}  // namespace

std::string file_path(const std::string& folder, std::string_view name) {
  std::string path = folder;
  // The empty test comes first because back() needs at least one character. A folder that already
  // ends in a separator gets no second one.
  if (path.empty() || platform::separators.find(path.back()) == std::string_view::npos) {
    path += platform::separators.front();
  }
  path += name;
  return path;
}

bool make_private_folder(const std::string& folder, std::string& error) {
  if (folder.empty()) {
    error = "the folder name is empty";
    return false;
  }
  if (platform::look_up(folder).kind == platform::file_kind::folder) {
    return true;
  }
  // Each missing folder along the path, parents first.
  std::size_t end = platform::root_length(folder);
  while (end < folder.size()) {
    // With a root length of 1, /a/b//c is made as /a, /a/b and /a/b//c. The second search skips a
    // run of separators, and min turns npos into the path's length, which ends the loop.
    end = std::min(folder.find_first_of(platform::separators, end), folder.size());
    if (!make_folder(folder.substr(0, end), error)) {
      return false;
    }
    end = std::min(folder.find_first_not_of(platform::separators, end), folder.size());
  }
  return true;
}

bool put_file_whole(const std::string& folder, const char* name, std::string_view content,
                    bool replace, bool& created, std::string& error) {
  std::string temporary;
  if (!write_temporary(folder, name, content, temporary, error)) {
    return false;
  }
  // Without replace, never over a file that another process created meanwhile.
  const std::string path = file_path(folder, name);
  bool exists = false;
  created = platform::place(temporary, path, replace, exists, error);
  // Without replace, a file already there is no failure: the result is true with created false,
  // and that file keeps its content.
  if (!created && (replace || !exists)) {
    error = (replace ? "cannot replace " : "cannot create ") + path + ": " + error;
    return false;
  }
  return true;
}

}  // namespace boardsim
