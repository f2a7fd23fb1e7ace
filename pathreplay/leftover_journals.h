// The records that a killed process left in its journal beside a log or a
// trace of the simulated board ("LOG.PID.journal", see
// boardsim/journal_format.h), read after the file's own lines as the next
// process that appends to the file would fold them in.
#pragma once

#include <cstdint>
#include <string>

namespace pathreplay {

struct leftover_records {
  // How much of the file comes before the journals' records: all of it,
  // or less where a journal marks an append that a kill cut short.
  std::uint64_t file_part = UINT64_MAX;
  std::string records;  // in the order the board folds them
  int journals = 0;
};

// The leftover journals beside path (none beside a pipe or a device).
leftover_records leftover_journals(const std::string& path);

}  // namespace pathreplay
