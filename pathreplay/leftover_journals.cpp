// The journals a killed process left beside a log or trace, found and read.
#include "leftover_journals.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <vector>

#include "journal_format.h"

namespace pathreplay {
namespace {

namespace fs = std::filesystem;

struct journal_read {
  std::string name;
  boardsim::journal_header header{};
  std::string records;
};

bool read_journal(const fs::path& path, journal_read& journal) {
  std::ifstream in(path, std::ios::binary);
  if (!in.read(reinterpret_cast<char*>(&journal.header), sizeof journal.header) ||
      !boardsim::is_journal_header(journal.header)) {
    return false;
  }
  journal.records.resize(journal.header.status & ~boardsim::journal_appending);
  in.seekg(boardsim::journal_records_at);
  return static_cast<bool>(in.read(journal.records.data(),
                                   static_cast<std::streamsize>(journal.records.size())));
}

bool marked(const journal_read& journal) {
  return (journal.header.status & boardsim::journal_appending) != 0;
}

}  // namespace

leftover_records leftover_journals(const std::string& path) {
  leftover_records leftover;
  const fs::path file(path);
  std::error_code error;
  if (!fs::is_regular_file(file, error)) {
    return leftover;
  }
  const std::string base = file.filename().string();
  fs::directory_iterator entries(file.parent_path().empty() ? fs::path(".") : file.parent_path(),
                                 error);
  std::vector<journal_read> found;
  for (; !error && entries != fs::directory_iterator(); entries.increment(error)) {
    journal_read journal;
    journal.name = entries->path().filename().string();
    if (boardsim::is_journal_name(journal.name, base) &&
        read_journal(entries->path(), journal)) {
      found.push_back(std::move(journal));
    }
  }
  // As the board folds them: a marked append cut back first, then by name.
  std::sort(found.begin(), found.end(), [](const journal_read& one, const journal_read& other) {
    return marked(one) != marked(other) ? marked(one) : one.name < other.name;
  });
  for (const journal_read& journal : found) {
    if (marked(journal)) {
      leftover.file_part = std::min(leftover.file_part, journal.header.appending_from);
    }
    leftover.records += journal.records;
    ++leftover.journals;
  }
  return leftover;
}

}  // namespace pathreplay
