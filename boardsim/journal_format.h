// The layout of a journal: one process's records not yet appended to its log or trace, in a file
// that the process maps into memory, so that the kernel keeps them when the process is killed. A
// header, then the records from journal_records_at. Read by the library that folds a dead process's
// journal into its file, and by pathreplay.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace boardsim {

struct journal_header {
  char magic[24];        // journal_magic, a line of its own
  std::uint64_t device;  // the file the records are for
  std::uint64_t index;
  std::uint64_t appending_from;  // the file's size where the marked append began
  // The records' length, stored after each record; with journal_appending while those records are
  // being appended from appending_from, so that one store marks and unmarks them with their length.
  std::uint64_t status;
};

// The records follow the header at once: the status is the eight bytes before them, found from the
// records without a pointer of its own.
inline constexpr std::size_t journal_records_at = sizeof(journal_header);
static_assert(journal_records_at % 8 == 0);

inline constexpr char journal_magic[24] = "boardsim journal 1\n";
inline constexpr std::uint64_t journal_appending = std::uint64_t{1} << 63U;
// A buffer of 64 KiB, and up to 4 MiB more kept while another process holds the file.
inline constexpr std::size_t journal_records_size = 64 * 1024 + 4 * 1024 * 1024;
// A journal is named after its file: "LOG.PID.journal".
inline constexpr std::string_view journal_suffix = ".journal";

inline bool is_journal_header(const journal_header& header) {
  return std::memcmp(header.magic, journal_magic, sizeof journal_magic) == 0 &&
         (header.status & ~journal_appending) <= journal_records_size;
}

// Whether a name in a folder is that of a journal of the file named base: base, a dot, the process
// id (and "-N" where that was taken), the suffix.
inline bool is_journal_name(std::string_view name, std::string_view base) {
  if (name.size() <= base.size() + 1 + journal_suffix.size() || !name.starts_with(base) ||
      name[base.size()] != '.' || !name.ends_with(journal_suffix)) {
    return false;
  }
  name.remove_prefix(base.size() + 1);  // the process id, and "-N"
  name.remove_suffix(journal_suffix.size());
  return name.find_first_not_of("0123456789-") == std::string_view::npos && name.front() != '-';
}

}  // namespace boardsim
