// A file written whole or not at all: the text goes to a new file beside
// it (PATH.new), which is flushed to the disk and then renamed over PATH.
// A process that dies at any point leaves PATH as it was, or whole with
// the new text; never part of either. Whatever is under PATH.new (a
// killed writer's file, a link) goes first, and the new file is made
// anew, never written through a link. The platform code of it.
#pragma once

#include <string>
#include <string_view>

// False when the new file cannot be written or renamed (errno tells why);
// PATH is then as it was. before_rename, for tests, is called once the new
// file is complete and closed.
bool replace_file_whole(const std::string& path, std::string_view text,
                        void (*before_rename)() = nullptr);
