// A process's journal (journal_format.h): the records of its log or trace not yet appended, in a
// file mapped into memory beside that file (or in the board's state folder), locked while the
// process lives. A dead process's journal is folded into its file by the next process that appends
// to it, or discarded by the next that rewrites it (a trace).
#pragma once

#include <string>

#include "journal_format.h"
#include "platform.h"
#include "record_file.h"

namespace boardsim {

struct journal {
  journal_header* header = nullptr;  // null: no journal, records in memory
  char* records = nullptr;
  platform::file_handle handle = platform::no_file;
  const char* path = nullptr;  // kept for the life of the process
};

// Makes the journal of file (named path): created, its space reserved on the disk, mapped and
// locked. False, with the reason, when it cannot.
bool create_journal(const std::string& path, const record_file& file, journal& made,
                    std::string& error);

// At the normal end of the process, every record appended: the journal gone.
void remove_journal(journal& made);

// Every journal of file whose process holds it no longer (or that is marked in the middle of an
// append, which only a dead process leaves while this one has the turn), folded into file in order,
// or discarded when fold is false. A marked journal's append is first cut back to where it began,
// so that no record is repeated. The caller has the file's turn.
void settle_leftover_journals(record_file& file, bool fold);

}  // namespace boardsim
