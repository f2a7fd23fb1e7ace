// Paths, and folders and files made whole: a folder with its missing parents, private to the user,
// and a file written under another name, then put in place, so that a reader sees the old file or
// the new one, never a part.
#pragma once

#include <string>
#include <string_view>

namespace boardsim {

// The file name in folder, joined the system's way.
std::string file_path(const std::string& folder, std::string_view name);

// Makes sure folder exists as a folder, creating it and any missing parents readable and writable
// by the user only. False with the reason otherwise.
bool make_private_folder(const std::string& folder, std::string& error);

// Puts folder/name holding content in place, atomically: a reader sees the old file or the new one.
// Without replace it never replaces a file that exists (created tells whether it made one).
bool put_file_whole(const std::string& folder, const char* name, std::string_view content,
                    bool replace, bool& created, std::string& error);

}  // namespace boardsim
