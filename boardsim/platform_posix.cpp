// The POSIX side of the simulated board: environment, folders, the mapped
// state file, the appending log, the trace file and the clock. Nothing else
// in the library makes a system call. No file of the library takes
// descriptors 0 to 2: with one of them closed at start, the program's own
// output would land in the file.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <climits>
#include <cerrno>
#include <cstdlib>
#include <iterator>
#include <string>
#include <system_error>

#include "platform.h"

namespace boardsim::platform {
namespace {

std::string error_text(int error_number) {
  return std::generic_category().message(error_number);
}

std::string join(const std::string& folder, const char* name) {
  std::string path = folder;
  if (path.empty() || path.back() != '/') {
    path += '/';
  }
  path += name;
  return path;
}

// fd moved to a descriptor above standard input, output and error.
int above_standard(int fd) {
  if (fd < 0 || fd > STDERR_FILENO) {
    return fd;
  }
  const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
  const int move_error = errno;
  ::close(fd);
  errno = move_error;
  return moved;
}

bool is_folder(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool write_whole(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(fd, data, size);
    if (written < 0) {
      if (errno == EINTR) {
        continue;
      }
      return false;
    }
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

// SIGPIPE and SIGXFSZ held back while the library writes: a write to a pipe
// without a reader, or past the file-size limit, then fails (EPIPE, EFBIG)
// instead of ending the process, whatever the program set for the signals.
// What the writes raised is taken back before the signals are let through.
class quiet_writes {
 public:
  quiet_writes() {
    sigemptyset(&signals_);
    sigaddset(&signals_, SIGPIPE);
    sigaddset(&signals_, SIGXFSZ);
    ::pthread_sigmask(SIG_BLOCK, &signals_, &previous_);
    sigpending(&before_);
  }
  quiet_writes(const quiet_writes&) = delete;
  quiet_writes& operator=(const quiet_writes&) = delete;
  ~quiet_writes() {
    const int saved_errno = errno;
    sigset_t now;
    sigpending(&now);
    for (const int number : {SIGPIPE, SIGXFSZ}) {
      if (sigismember(&now, number) == 1 && sigismember(&before_, number) != 1) {
        sigset_t one;
        sigemptyset(&one);
        sigaddset(&one, number);
        const timespec no_wait{};
        ::sigtimedwait(&one, nullptr, &no_wait);
      }
    }
    ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
    errno = saved_errno;
  }

 private:
  sigset_t signals_;
  sigset_t previous_;
  sigset_t before_;
};

// A new file in folder holding content, under a name no other process
// uses. Its path is left in temporary_path.
bool write_temporary(const std::string& folder, const char* name,
                     std::string_view content, std::string& temporary_path,
                     std::string& error) {
  temporary_path = join(folder, ".");
  temporary_path += name;
  temporary_path += ".XXXXXX";
  const int fd = above_standard(::mkostemp(temporary_path.data(), O_CLOEXEC));
  if (fd < 0) {
    error = "cannot create a file in " + folder + ": " + error_text(errno);
    return false;
  }
  bool written = false;
  {
    const quiet_writes quiet;
    written = write_whole(fd, content.data(), content.size());
  }
  const int write_error_number = errno;
  if (::close(fd) != 0 || !written) {
    error = "cannot write " + temporary_path + ": " +
            error_text(written ? errno : write_error_number);
    ::unlink(temporary_path.c_str());
    return false;
  }
  return true;
}

}  // namespace

std::string file_path(const std::string& folder, const char* name) {
  return join(folder, name);
}

std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::string(value) : std::string();
}

bool default_state_folder(std::string& folder, std::string& error) {
  // A relative XDG_STATE_HOME is not valid and is ignored, as the XDG
  // base-folder rules say.
  const std::string state_home = environment("XDG_STATE_HOME");
  if (!state_home.empty() && state_home.front() == '/') {
    folder = join(state_home, "boardsim");
    return true;
  }
  const std::string home = environment("HOME");
  if (!home.empty()) {
    folder = join(home, ".local/state/boardsim");
    return true;
  }
  error =
      "no state folder: BOARDSIM_DIR, XDG_STATE_HOME and HOME are unset "
      "or empty";
  return false;
}

bool make_private_folder(const std::string& folder, std::string& error) {
  if (folder.empty()) {
    error = "the folder name is empty";
    return false;
  }
  if (is_folder(folder)) {
    return true;
  }
  // Each missing folder along the path, parents first, with mode 0700.
  std::size_t end = 0;
  while (end != std::string::npos) {
    end = folder.find('/', end + 1);
    const std::string prefix = folder.substr(0, end);
    if (prefix.empty() || prefix.back() == '/') {
      continue;  // the root, or a doubled slash
    }
    if (::mkdir(prefix.c_str(), 0700) == 0) {
      continue;
    }
    const int mkdir_error = errno;
    if (is_folder(prefix)) {
      continue;
    }
    if (mkdir_error == EEXIST) {
      // Something else stands under that name.
      struct stat info {};
      const bool dangling = ::lstat(prefix.c_str(), &info) == 0 &&
                            S_ISLNK(info.st_mode);
      error = prefix + (dangling ? " is a symbolic link to nothing"
                                 : " exists and is not a folder");
    } else {
      error = "cannot create " + prefix + ": " + error_text(mkdir_error);
    }
    return false;
  }
  return true;
}

mapped_file map_file(const std::string& folder, const char* name,
                     std::size_t size) {
  mapped_file result;
  const std::string path = join(folder, name);
  // O_NONBLOCK: a FIFO in the file's place must not hang the caller.
  const int fd =
      above_standard(::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NONBLOCK));
  if (fd < 0) {
    const int open_error = errno;
    struct stat link {};
    if (open_error == ENOENT && ::lstat(path.c_str(), &link) == 0 &&
        S_ISLNK(link.st_mode)) {
      // Creating the file would find the name taken, over and over.
      result.error = path + " is a symbolic link to a file that does not exist";
    } else if (open_error == ENOENT) {
      result.status = map_status::missing;
    } else {
      result.error = "cannot open " + path + ": " + error_text(open_error);
    }
    return result;
  }
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    result.error = "cannot examine " + path + ": " + error_text(errno);
  } else if (!S_ISREG(info.st_mode)) {
    result.error = path + " is not a regular file";
  } else if (static_cast<std::uint64_t>(info.st_size) != size) {
    result.status = map_status::wrong_size;
    result.found_size = static_cast<std::uint64_t>(info.st_size);
  } else {
    void* const bytes =
        ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (bytes == MAP_FAILED) {
      result.error = "cannot map " + path + ": " + error_text(errno);
    } else {
      result.status = map_status::mapped;
      result.bytes = static_cast<char*>(bytes);
      result.identity = {static_cast<std::uint64_t>(info.st_dev),
                         static_cast<std::uint64_t>(info.st_ino)};
    }
  }
  ::close(fd);  // the mapping keeps the file
  return result;
}

void unmap_file(char* bytes, std::size_t size) { ::munmap(bytes, size); }

bool create_file_whole(const std::string& folder, const char* name,
                       std::string_view content, bool& created,
                       std::string& error) {
  std::string temporary;
  if (!write_temporary(folder, name, content, temporary, error)) {
    return false;
  }
  // link() fails with EEXIST rather than replace a file that another
  // process created meanwhile.
  const std::string path = join(folder, name);
  const bool linked = ::link(temporary.c_str(), path.c_str()) == 0;
  const int link_error = errno;
  ::unlink(temporary.c_str());
  if (linked || link_error == EEXIST) {
    created = linked;
    return true;
  }
  error = "cannot create " + path + ": " + error_text(link_error);
  return false;
}

bool replace_file_whole(const std::string& folder, const char* name,
                        std::string_view content, std::string& error) {
  std::string temporary;
  if (!write_temporary(folder, name, content, temporary, error)) {
    return false;
  }
  const std::string path = join(folder, name);
  if (::rename(temporary.c_str(), path.c_str()) != 0) {
    error = "cannot replace " + path + ": " + error_text(errno);
    ::unlink(temporary.c_str());
    return false;
  }
  return true;
}

// The log and the trace. Each append hands over whole records and lands at
// the end of the file in one piece: appenders of a file on disk take turns
// under a lock on it, so records of several processes never mix, and on a
// pipe the records go in pieces of at most PIPE_BUF bytes, which the system
// writes whole. A process killed in the middle of a write() can leave a cut
// last record; whoever appends next removes it first, or, where the file
// cannot be cut (append-only), ends it with a line end. A failed write is
// undone by cutting the file back to where the append started, so the file
// ends at a record boundary whatever happens.
//
// Which process uses a file for what is marked with open-file-description
// locks far past any end of file: a log holds one byte of the marked
// range (its own), a trace the whole range, so a trace and a log on one
// file never both get it, in any order, while logs share a file freely.
// These locks are apart from the flock() under which appenders take turns.
namespace {

struct record_file {
  int fd = -1;
  bool regular = false;  // locked, repaired and cut back; not a device
  bool held = false;     // this process's alone (a trace, a side file)
  off_t our_end = -1;    // where this process's last append ended
};
record_file record_files[4];
int record_file_count = 0;

// No record of the library is longer: an unterminated tail longer than this
// is not a cut record of its own, and is kept.
constexpr off_t longest_record = 128;

// Files that take no records.
const char* unusable_kind(mode_t mode) {
  if (S_ISSOCK(mode)) {
    return "a socket";
  }
  if (S_ISDIR(mode)) {
    return "a folder";
  }
  return nullptr;
}

bool same_file(int a, int b) {
  struct stat first {};
  struct stat second {};
  return ::fstat(a, &first) == 0 && ::fstat(b, &second) == 0 &&
         first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

bool lock(int fd, int operation) {
  while (::flock(fd, operation) != 0) {
    if (errno != EINTR) {
      return false;
    }
  }
  return true;
}

// The appenders' turn, waited for at most wait_ms; false with errno
// EWOULDBLOCK when another process held it all that time.
bool lock_within(int fd, int wait_ms) {
  // The clock is read only when the lock is held elsewhere: at the end of
  // the process a preloaded clock library (libfaketime) may already be
  // finalised, and the common case never needs it.
  if (lock(fd, LOCK_EX | LOCK_NB)) {
    return true;
  }
  if (errno != EWOULDBLOCK) {
    return false;
  }
  const std::uint64_t give_up =
      monotonic_nanoseconds() + static_cast<std::uint64_t>(wait_ms) * 1000000U;
  for (;;) {
    if (lock(fd, LOCK_EX | LOCK_NB)) {
      return true;
    }
    if (errno != EWOULDBLOCK || monotonic_nanoseconds() >= give_up) {
      return false;
    }
    const timespec pause{0, 2000000};  // 2 ms
    ::nanosleep(&pause, nullptr);
  }
}

enum class use { log, trace };

#if defined(F_OFD_SETLK)
constexpr off_t marked_start = off_t{1} << 62;
constexpr off_t marked_length = off_t{1} << 32;

// Marks fd's file as used for `what` by this process; false, with the
// reason, when another process uses it for the other purpose (or, for a
// trace, at all). A file system without these locks marks nothing.
bool mark_use(int fd, use what, std::string& error) {
  struct flock place {};
  place.l_type = F_WRLCK;
  place.l_whence = SEEK_SET;
  place.l_start = marked_start;
  place.l_len = what == use::trace ? marked_length : 1;
  const auto slot = static_cast<off_t>(::getpid()) % marked_length;
  for (off_t tries = 0; tries < 64; ++tries) {
    if (what == use::log) {
      place.l_start = marked_start + (slot + tries) % marked_length;
    }
    place.l_type = F_WRLCK;
    if (::fcntl(fd, F_OFD_SETLK, &place) == 0) {
      return true;
    }
    if (errno != EAGAIN && errno != EACCES) {
      return true;  // not supported here
    }
    struct flock holder = place;
    if (::fcntl(fd, F_OFD_GETLK, &holder) != 0) {
      return true;
    }
    if (holder.l_type == F_UNLCK) {
      continue;  // let go meanwhile
    }
    const bool held_by_log = holder.l_len == 1;
    if (what == use::trace || !held_by_log) {
      error = held_by_log ? "it is in use as a log by another process"
                          : "it is in use as a trace by another process";
      return false;
    }
    // Another log on the same byte (a process of another PID namespace):
    // the next byte.
  }
  return true;
}
#else
bool mark_use(int, use, std::string&) { return true; }
#endif

// Opens path for records: never on descriptors 0 to 2, refusing what
// cannot take records. Read access, where granted, lets an appender find a
// cut last record (readable tells). A FIFO is taken only while a process
// reads it: opened for writing alone, one without a reader is refused
// instead of waited for (open() would block until a reader came, forever
// if none does).
int open_record_file(const std::string& path, bool& readable,
                     std::string& error) {
  if (record_file_count == static_cast<int>(std::size(record_files))) {
    error = "too many files";
    return -1;
  }
  constexpr int flags = O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK;
  readable = true;
  int fd = ::open(path.c_str(), O_RDWR | flags, 0666);
  if (fd < 0 && errno == EACCES) {
    readable = false;
    fd = ::open(path.c_str(), O_WRONLY | flags, 0666);
  }
  if (fd < 0) {
    const int open_error = errno;
    struct stat info {};
    const char* const kind =
        ::stat(path.c_str(), &info) == 0 ? unusable_kind(info.st_mode) : nullptr;
    error = kind != nullptr ? std::string("it is ") + kind : error_text(open_error);
    return -1;
  }
  fd = above_standard(fd);
  struct stat info {};
  if (fd < 0 || ::fstat(fd, &info) != 0) {
    error = error_text(errno);
    if (fd >= 0) {
      ::close(fd);
    }
    return -1;
  }
  if (S_ISFIFO(info.st_mode)) {
    ::close(fd);
    fd = above_standard(::open(path.c_str(), O_WRONLY | flags));
    if (fd < 0) {
      error = errno == ENXIO ? "it is a FIFO (named pipe) that no process reads"
                             : error_text(errno);
      return -1;
    }
  } else if (const char* const kind = unusable_kind(info.st_mode)) {
    error = std::string("it is ") + kind;
    ::close(fd);
    return -1;
  }
  ::fcntl(fd, F_SETFL, O_APPEND);  // writes may wait from now on
  return fd;
}

// What a file on disk or a FIFO may not be, whatever it holds: the file
// of the program's own output (its text would land between the records,
// or over them), a file that cannot be read back (its content and its
// last record could not be checked), a file used for the other purpose by
// another process. A file on disk that holds something must hold the
// caller's records.
bool check_record_file(int fd, bool readable, use what,
                       ownership_check is_own, std::string& error) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) {
    error = error_text(errno);
    return false;
  }
  const bool regular = S_ISREG(info.st_mode);
  if (!regular && !S_ISFIFO(info.st_mode)) {
    return true;  // a device
  }
  if (same_file(fd, STDOUT_FILENO)) {
    error = "it is the program's standard output";
    return false;
  }
  if (same_file(fd, STDERR_FILENO)) {
    error = "it is the program's standard error";
    return false;
  }
  if (regular && !readable) {
    error = "it cannot be read back (write access only), so its end cannot be checked";
    return false;
  }
  if (!mark_use(fd, what, error)) {
    return false;
  }
  if (regular && info.st_size > 0) {
    char head[head_size];
    const ssize_t got = ::pread(fd, head, sizeof head, 0);
    if (got < 0) {
      error = "cannot read it: " + error_text(errno);
      return false;
    }
    const auto size = static_cast<std::size_t>(got);
    if (!is_own(std::string_view(head, size),
                static_cast<off_t>(size) >= info.st_size)) {
      error = what == use::log
                  ? "it holds something other than a call log of this library, and is left as it is"
                  : "it holds something other than a trace of this library, and is left as it is";
      return false;
    }
  }
  return true;
}

file_handle keep_record_file(int fd, bool held) {
  struct stat info {};
  const bool regular = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
  record_files[record_file_count] = {fd, regular, held, -1};
  return record_file_count++;
}

// Records on a pipe, in pieces of at most PIPE_BUF bytes each ending at a
// record's end: the system writes such a piece whole, so the records of
// several writers on one pipe never mix.
bool write_in_pieces(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    std::size_t piece = size;
    if (piece > PIPE_BUF) {
      piece = PIPE_BUF;
      while (piece > 0 && data[piece - 1] != '\n') {
        --piece;
      }
      if (piece == 0) {
        piece = PIPE_BUF;  // no record is that long
      }
    }
    if (!write_whole(fd, data, piece)) {
      return false;
    }
    data += piece;
    size -= piece;
  }
  return true;
}

// Where an append starts: after the last whole record. A cut record at
// the end is removed, or, when the file cannot be cut, ended (line_end_first)
// like a foreign tail without a line end, so nothing is glued onto it.
// False when the end cannot be read.
bool record_boundary(int fd, off_t size, off_t& boundary, bool& line_end_first) {
  line_end_first = false;
  boundary = size;
  if (size == 0) {
    return true;
  }
  char tail[longest_record];
  const off_t start = size > longest_record ? size - longest_record : 0;
  const ssize_t got = ::pread(fd, tail, static_cast<std::size_t>(size - start), start);
  if (got != size - start) {
    if (got >= 0) {
      errno = EIO;  // shorter than it said
    }
    return false;
  }
  if (tail[got - 1] == '\n') {
    return true;
  }
  ssize_t keep = got;
  while (keep > 0 && tail[keep - 1] != '\n') {
    --keep;
  }
  if (keep == 0 && start > 0) {
    line_end_first = true;
    return true;
  }
  if (::ftruncate(fd, start + keep) == 0) {
    boundary = start + keep;
  } else {
    line_end_first = true;  // append-only: the cut record stays, ended
  }
  return true;
}

}  // namespace

bool same_file(const std::string& first, const std::string& second) {
  struct stat one {};
  struct stat other {};
  return ::stat(first.c_str(), &one) == 0 && ::stat(second.c_str(), &other) == 0 &&
         one.st_dev == other.st_dev && one.st_ino == other.st_ino;
}

file_handle open_for_append(const std::string& path, ownership_check is_own,
                            std::string& error) {
  bool readable = false;
  const int fd = open_record_file(path, readable, error);
  if (fd < 0) {
    return no_file;
  }
  if (!check_record_file(fd, readable, use::log, is_own, error)) {
    ::close(fd);
    return no_file;
  }
  return keep_record_file(fd, false);
}

file_handle open_for_writing(const std::string& path, ownership_check is_own,
                             std::string& error) {
  bool readable = false;
  const int fd = open_record_file(path, readable, error);
  if (fd < 0) {
    return no_file;
  }
  for (int i = 0; i < record_file_count; ++i) {
    if (same_file(fd, record_files[i].fd)) {
      error = "it is the log file too";
      ::close(fd);
      return no_file;
    }
  }
  struct stat info {};
  const bool regular = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
  const bool shared = regular || S_ISFIFO(info.st_mode);
  // Checked and emptied only once this process holds it alone: another
  // process's dump is never cut into.
  if (shared && !lock(fd, LOCK_EX | LOCK_NB)) {
    error = errno == EWOULDBLOCK ? "it is in use by another process"
                                 : error_text(errno);
    ::close(fd);
    return no_file;
  }
  if (!check_record_file(fd, readable, use::trace, is_own, error)) {
    ::close(fd);
    return no_file;
  }
  if (regular && ::ftruncate(fd, 0) != 0) {
    error = error_text(errno);
    ::close(fd);
    return no_file;
  }
  return keep_record_file(fd, shared);
}

file_handle create_side_file(const std::string& path, std::string& side_path,
                             std::string& error) {
  if (record_file_count == static_cast<int>(std::size(record_files))) {
    error = "too many files";
    return no_file;
  }
  const std::string stem = path + "." + std::to_string(::getpid());
  for (int number = 0; number < 100; ++number) {
    side_path = number == 0 ? stem : stem + "-" + std::to_string(number);
    const int fd = above_standard(::open(
        side_path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
    if (fd >= 0) {
      return keep_record_file(fd, true);
    }
    if (errno != EEXIST) {
      error = "cannot create " + side_path + ": " + error_text(errno);
      return no_file;
    }
  }
  error = "cannot create " + stem + ": " + error_text(EEXIST);
  return no_file;
}

append_result append_records(file_handle handle, const char* data,
                             std::size_t size, int wait_ms, std::string& error) {
  record_file& file = record_files[handle];
  const int fd = file.fd;
  const quiet_writes quiet;
  if (!file.regular) {  // a device or a pipe: nothing to lock or cut back
    if (!write_in_pieces(fd, data, size)) {
      error = error_text(errno);
      return append_result::failed;
    }
    return append_result::written;
  }
  if (!file.held && !lock_within(fd, wait_ms)) {
    if (errno == EWOULDBLOCK) {
      return append_result::busy;
    }
    error = "cannot lock it: " + error_text(errno);
    return append_result::failed;
  }
  const off_t end = ::lseek(fd, 0, SEEK_END);
  bool written = end >= 0;
  off_t start = end;
  bool line_end_first = false;
  if (written && end != file.our_end) {
    // Where this process's own last append ended, the file ends whole.
    written = record_boundary(fd, end, start, line_end_first);
    if (!written) {
      error = "cannot read back its end: " + error_text(errno);
    }
  } else if (!written) {
    error = error_text(errno);
  }
  if (written) {
    written = (!line_end_first || write_whole(fd, "\n", 1)) &&
              write_whole(fd, data, size);
    if (written) {
      file.our_end = start + static_cast<off_t>(size) + (line_end_first ? 1 : 0);
    } else {
      error = error_text(errno);
      if (::ftruncate(fd, start) != 0) {
        error += " (and it cannot be cut back: its last record may stand cut)";
      }
    }
  }
  if (!file.held) {
    lock(fd, LOCK_UN);
  }
  return written ? append_result::written : append_result::failed;
}

// A store into a mapping whose file another program has truncated raises
// SIGBUS. Within the guarded page the handler maps an anonymous page in its
// place holding the process's own copy of the levels, reports once, and the
// store goes on there. Anything else goes to the handling that was there
// before.
namespace {

struct mapping_guard {
  char* page = nullptr;
  std::size_t page_size = 0;
  const char* levels = nullptr;
  std::size_t level_count = 0;
  std::string report;
  const bool* reporting = nullptr;
  volatile sig_atomic_t lost = 0;
  struct sigaction previous {};
};
mapping_guard guard;

void on_bus_error(int number, siginfo_t* info, void* /*context*/) {
  char* const address = static_cast<char*>(info->si_addr);
  const bool ours = info->si_code > 0 && guard.page != nullptr &&
                    address >= guard.page && address < guard.page + guard.page_size;
  if (ours && ::mmap(guard.page, guard.page_size, PROT_READ | PROT_WRITE,
                     MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) != MAP_FAILED) {
    for (std::size_t i = 0; i < guard.level_count; ++i) {
      guard.page[i] = guard.levels[i];
    }
    guard.lost = 1;
    if (*guard.reporting) {
      const ssize_t ignored = ::write(STDERR_FILENO, guard.report.data(), guard.report.size());
      static_cast<void>(ignored);
    }
    return;
  }
  // Not ours: the fault repeats under the handling from before; a signal
  // sent by another process is raised again.
  ::sigaction(SIGBUS, &guard.previous, nullptr);
  if (info->si_code <= 0) {
    ::raise(number);
  }
}

}  // namespace

void guard_mapping(char* bytes, const char* levels, std::size_t level_count,
                   const std::string& report, const bool* reporting) {
  guard.page = nullptr;
  if (bytes == nullptr) {
    return;
  }
  const long page_size = ::sysconf(_SC_PAGESIZE);
  guard.page_size = page_size > 0 ? static_cast<std::size_t>(page_size) : 4096;
  guard.levels = levels;
  guard.level_count = level_count;
  guard.report = report;
  guard.reporting = reporting;
  guard.page = bytes;
  static bool installed = false;
  if (!installed) {
    installed = true;
    struct sigaction action {};
    action.sa_sigaction = on_bus_error;
    action.sa_flags = SA_SIGINFO;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGBUS, &action, &guard.previous);
  }
}

bool mapping_lost() { return guard.lost != 0; }

file_presence compare_file(const std::string& folder, const char* name,
                           const file_identity& identity, std::uint64_t size,
                           std::uint64_t& found_size) {
  // fstatat() rather than stat(): this runs as the process ends, when a
  // preloaded library that replaces stat() (libfaketime) may be gone.
  struct stat info {};
  if (::fstatat(AT_FDCWD, join(folder, name).c_str(), &info, 0) != 0) {
    return errno == ENOENT ? file_presence::missing : file_presence::unknown;
  }
  const bool same = static_cast<std::uint64_t>(info.st_dev) == identity.device &&
                    static_cast<std::uint64_t>(info.st_ino) == identity.index;
  if (!same) {
    return file_presence::replaced;
  }
  found_size = static_cast<std::uint64_t>(info.st_size);
  if (found_size == size) {
    return file_presence::same;
  }
  return found_size < size ? file_presence::truncated : file_presence::extended;
}

std::uint64_t monotonic_nanoseconds() {
  struct timespec now {};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::uint64_t>(now.tv_sec) * 1000000000U +
         static_cast<std::uint64_t>(now.tv_nsec);
}

void write_error(std::string_view text) {
  const quiet_writes quiet;
  write_whole(STDERR_FILENO, text.data(), text.size());
}

}  // namespace boardsim::platform
