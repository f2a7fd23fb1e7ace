#include "journal.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "call_observer.h"
#include "whole_file.h"

namespace boardsim {
namespace {

constexpr std::size_t journal_size = journal_records_at + journal_records_size;

struct leftover {
  std::string path;
  platform::file_handle handle = platform::no_file;
  journal_header header{};
  bool marked() const { return (header.status & journal_appending) != 0; }
};

// The journals of the file of identity, open: named after path beside it, and after "log" in the
// state folder; each checked by its header.
std::vector<leftover> journals_of(const std::string& path,
                                  const platform::file_identity& identity) {
  std::vector<leftover> found;
  const std::size_t name_at = path.find_last_of(platform::separators) + 1;  // npos + 1 is 0
  const std::string folder = name_at == 0 ? "." : path.substr(0, name_at);
  const std::string state_folder = folder_for_side_files();
  for (const auto& [where, stem] :
       {std::pair{folder, path.substr(name_at)}, std::pair{state_folder, std::string("log")}}) {
    std::vector<std::string> names;
    if (where.empty() || !platform::folder_entries(where, names)) {
      continue;
    }
    for (const std::string& name : names) {
      if (!is_journal_name(name, stem)) {
        continue;
      }
      leftover one{file_path(where, name)};
      bool missing = false;
      bool dangling = false;
      std::size_t got = 0;
      one.handle = platform::open_existing(one.path, missing, dangling);
      if (platform::read_at(one.handle, 0, reinterpret_cast<char*>(&one.header), sizeof one.header,
                            got) &&
          got == sizeof one.header && is_journal_header(one.header) &&
          identity == platform::file_identity{one.header.device, one.header.index}) {
        found.push_back(one);
      } else {
        platform::close_file(one.handle);
      }
    }
  }
  return found;
}

// The length of the records that an append cut short by a kill already put at from: as many whole
// records as the file holds of them there.
std::size_t already_there(platform::file_handle file, std::uint64_t from,
                          const std::string& records) {
  std::string there(records.size(), '\0');
  std::size_t got = 0;
  platform::read_at(file, from, there.data(), there.size(), got);
  std::size_t same = 0;
  while (same < got && there[same] == records[same]) {
    ++same;
  }
  return same == 0 ? 0 : records.rfind('\n', same - 1) + 1;  // npos + 1 is 0
}

// Folds (or discards) a dead process's journal, and removes it.
void settle(record_file& file, const leftover& one, bool fold) {
  const journal_header& header = one.header;
  std::string records(header.status & ~journal_appending, '\0');
  std::size_t got = 0;
  std::string error;
  if (fold && !records.empty() &&
      platform::read_at(one.handle, journal_records_at, records.data(), records.size(), got) &&
      got == records.size()) {
    std::size_t skip = 0;
    std::uint64_t size = 0;
    if (one.marked() && platform::size_of(file.handle, size) && header.appending_from <= size &&
        !platform::cut(file.handle, header.appending_from)) {
      // A file that cannot be cut (append-only) keeps what the cut append wrote: only the records
      // after it go in.
      skip = already_there(file.handle, header.appending_from, records);
    }
    write_whole(file, records.data() + skip, records.size() - skip, error, nullptr);
  }
  platform::remove_file(one.path);
}

}  // namespace

bool create_journal(const std::string& path, const record_file& file, journal& made,
                    std::string& error) {
  std::string journal_path;
  record_file created;
  if (!create_side_file(path, journal_suffix.data(), journal_path, created, error)) {
    return false;
  }
  platform::file_status status;
  char* bytes = nullptr;
  // Past the file-size limit the reservation fails rather than end the process.
  const platform::quiet_writes quiet;
  if (!platform::reserve_space(created.handle, journal_size)) {
    error = "cannot reserve its " + std::to_string(journal_size) +
            " bytes on the disk: " + platform::last_error();
  } else if (!(status = platform::status_of(file.handle)).found ||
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
  header->device = status.identity.device;
  header->index = status.identity.index;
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
  const platform::file_status status = platform::status_of(file.handle);
  if (file.journals_of == nullptr || !status.found) {
    return;
  }
  std::vector<leftover> found = journals_of(file.journals_of, status.identity);
  // A marked append is cut back before anything else is appended after it.
  std::stable_sort(found.begin(), found.end(), [](const leftover& one, const leftover& other) {
    return one.marked() != other.marked() ? one.marked() : one.path < other.path;
  });
  // A live process holds its journal's lock; a marked one is a dead one's.
  for (const leftover& one : found) {
    if (one.marked() || platform::try_turn(one.handle) == platform::turn::taken) {
      settle(file, one, fold);
    }
    platform::close_file(one.handle);
  }
}

}  // namespace boardsim
