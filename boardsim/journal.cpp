// The journal's rules over platform.h: where it is made, how a dead
// process's journal is folded into its file without a gap or a repeat.
#include "journal.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "call_observer.h"
#include "whole_file.h"

namespace boardsim {
namespace {

constexpr std::size_t journal_size = journal_records_at + journal_records_size;

// The folder of path and its last name.
void split(const std::string& path, std::string& folder, std::string& base) {
  std::size_t name_at = path.size();
  while (name_at > 0 && !platform::is_separator(path[name_at - 1])) {
    --name_at;
  }
  folder = name_at == 0 ? "." : path.substr(0, name_at);
  base = path.substr(name_at);
}

struct leftover {
  std::string path;
  bool marked = false;
};

// The journals named after file: beside it, and in the state folder (where
// they are named after "log"); each checked by its header.
std::vector<leftover> journals_named(const std::string& path) {
  std::vector<leftover> found;
  std::string folder;
  std::string base;
  split(path, folder, base);
  const std::string state_folder = folder_for_side_files();
  for (const auto& [where, stem] :
       {std::pair{folder, base}, std::pair{state_folder, std::string("log")}}) {
    std::vector<std::string> names;
    if (where.empty() || !platform::folder_entries(where, names)) {
      continue;
    }
    for (const std::string& name : names) {
      if (is_journal_name(name, stem)) {
        found.push_back({file_path(where, name.c_str())});
      }
    }
  }
  return found;
}

bool read_header(platform::file_handle handle, journal_header& header) {
  std::size_t got = 0;
  return platform::read_at(handle, 0, reinterpret_cast<char*>(&header), sizeof header, got) &&
         got == sizeof header && is_journal_header(header);
}

// The length of the records that an append cut short by a kill already put
// at from: as many whole records as the file holds of them there.
std::size_t already_there(platform::file_handle file, std::uint64_t from,
                          const std::string& records) {
  std::string there(records.size(), '\0');
  std::size_t got = 0;
  platform::read_at(file, from, there.data(), there.size(), got);
  std::size_t same = 0;
  while (same < got && there[same] == records[same]) {
    ++same;
  }
  while (same > 0 && records[same - 1] != '\n') {
    --same;
  }
  return same;
}

// Folds (or discards) one journal; false when it is not one of file's
// journals left by a dead process.
bool settle(record_file& file, const platform::file_identity& identity, const std::string& path,
            bool fold) {
  bool missing = false;
  std::string error;
  const platform::file_handle handle = platform::open_existing(path, missing, error);
  if (handle == platform::no_file) {
    return false;
  }
  journal_header header{};
  const bool ours = read_header(handle, header) &&
                    identity == platform::file_identity{header.device, header.index};
  const bool marked = (header.status & journal_appending) != 0;
  if (!ours || (!marked && platform::try_turn(handle) != platform::turn::taken)) {
    platform::close_file(handle);
    return false;
  }
  std::string records(header.status & ~journal_appending, '\0');
  std::size_t got = 0;
  if (fold && !records.empty() &&
      platform::read_at(handle, journal_records_at, records.data(), records.size(), got) &&
      got == records.size()) {
    std::size_t skip = 0;
    std::uint64_t size = 0;
    if (marked && platform::size_of(file.handle, size) && header.appending_from <= size &&
        !platform::cut(file.handle, header.appending_from)) {
      // A file that cannot be cut (append-only) keeps what the cut append
      // wrote: only the records after it go in.
      skip = already_there(file.handle, header.appending_from, records);
    }
    write_whole(file, records.data() + skip, records.size() - skip, error, nullptr);
  }
  platform::remove_file(path);
  platform::close_file(handle);
  return true;
}

}  // namespace

bool create_journal(const std::string& path, const record_file& file, journal& made,
                    std::string& error) {
  std::string journal_path;
  record_file created;
  if (!create_side_file(path, journal_suffix.data(), journal_path, created, error)) {
    return false;
  }
  platform::file_identity identity;
  char* bytes = nullptr;
  bool reserved = false;
  {
    // Past the file-size limit the reservation fails rather than end the
    // process.
    const platform::quiet_writes quiet;
    reserved = platform::reserve_space(created.handle, journal_size);
  }
  if (!reserved) {
    error = "cannot reserve its " + std::to_string(journal_size) +
            " bytes on the disk: " + platform::last_error();
  } else if (!platform::identity_of(file.handle, identity) ||
             platform::try_turn(created.handle) != platform::turn::taken ||
             (bytes = platform::map_shared(created.handle, journal_size)) == nullptr) {
    error = "cannot map it: " + platform::last_error();
  }
  if (bytes == nullptr) {
    platform::remove_file(journal_path);
    platform::close_file(created.handle);
    return false;
  }
  auto* const header = reinterpret_cast<journal_header*>(bytes);
  std::memcpy(header->magic, journal_magic, sizeof journal_magic);
  header->device = identity.device;
  header->index = identity.index;
  made = {header, bytes + journal_records_at, created.handle, lasting_copy(journal_path)};
  static_assert(offsetof(journal_header, status) + sizeof header->status == journal_records_at);
  return true;
}

void remove_journal(journal& made) {
  if (made.header == nullptr) {
    return;
  }
  platform::remove_file(made.path);
  platform::unmap(reinterpret_cast<char*>(made.header), journal_size);
  platform::close_file(made.handle);
  delete[] made.path;
  made = {};
}

void settle_leftover_journals(record_file& file, bool fold) {
  platform::file_identity identity;
  if (file.journals_of == nullptr || !platform::identity_of(file.handle, identity)) {
    return;
  }
  std::vector<leftover> found = journals_named(file.journals_of);
  for (leftover& one : found) {
    bool missing = false;
    std::string error;
    const platform::file_handle handle = platform::open_existing(one.path, missing, error);
    journal_header header{};
    one.marked = handle != platform::no_file && read_header(handle, header) &&
                 (header.status & journal_appending) != 0;
    platform::close_file(handle);
  }
  // A marked append is cut back before anything else is appended after it.
  std::stable_sort(found.begin(), found.end(), [](const leftover& one, const leftover& other) {
    return one.marked != other.marked ? one.marked : one.path < other.path;
  });
  for (const leftover& one : found) {
    settle(file, identity, one.path, fold);
  }
}

}  // namespace boardsim
