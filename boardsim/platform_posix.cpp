// platform.h over the POSIX system calls. No rule of the library lives here.
//
// A file's status is read with fstatat(), never stat(), lstat() or fstat(): the library works as
// the process ends too, when a preloaded library replacing those (libfaketime) may be gone.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>
#include <system_error>

#include "platform.h"
#include "whole_file.h"

namespace boardsim::platform {
namespace {

std::string error_text(int error_number) { return std::generic_category().message(error_number); }

// fd moved to a descriptor above standard input, output and error: with one of them closed at
// start, the program's own output would land in the file.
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

// Why a file takes no records; null when it may.
const char* unusable_kind(mode_t mode) {
  return S_ISSOCK(mode) ? "it is a socket" : S_ISDIR(mode) ? "it is a folder" : nullptr;
}

// A path's status (following links), or with an empty path and AT_EMPTY_PATH an open file's.
file_status status_at(int fd, const char* path, int flags) {
  struct stat info {};
  file_status status;
  if (::fstatat(fd, path, &info, flags) != 0) {
    status.missing = errno == ENOENT;
    return status;
  }
  status.found = true;
  status.kind = S_ISREG(info.st_mode)    ? file_kind::disk
                : S_ISFIFO(info.st_mode) ? file_kind::pipe
                : S_ISDIR(info.st_mode)  ? file_kind::folder
                                         : file_kind::device;
  status.identity = {static_cast<std::uint64_t>(info.st_dev),
                     static_cast<std::uint64_t>(info.st_ino)};
  status.size = static_cast<std::uint64_t>(info.st_size);
  return status;
}

bool lock(int fd, int operation) {
  while (::flock(fd, operation) != 0) {
    if (errno != EINTR) {
      return false;
    }
  }
  return true;
}

}  // namespace

const std::string_view separators = "/";

std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? std::string(value) : std::string();
}

bool user_state_folder(std::string& folder, std::string& error) {
  // A relative XDG_STATE_HOME is not valid and is ignored, as the XDG base-folder rules say.
  const std::string state_home = environment("XDG_STATE_HOME");
  if (!state_home.empty() && state_home.front() == '/') {
    folder = state_home;
    return true;
  }
  const std::string home = environment("HOME");
  if (!home.empty()) {
    folder = file_path(home, ".local/state");
    return true;
  }
  error = "no state folder: BOARDSIM_DIR, XDG_STATE_HOME and HOME are unset or empty";
  return false;
}

std::size_t root_length(const std::string& path) {
  return std::min(path.find_first_not_of('/'), path.size());
}

bool make_folder(const std::string& path, bool& exists) {
  const bool made = ::mkdir(path.c_str(), 0700) == 0;
  exists = !made && errno == EEXIST;
  return made;
}

file_handle open_existing(const std::string& path, bool& missing, bool& dangling) {
  // O_NONBLOCK: a FIFO in the file's place must not hang the caller.
  const int fd = above_standard(::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NONBLOCK));
  const int open_error = errno;
  struct stat link {};
  dangling = fd < 0 && open_error == ENOENT &&
             ::fstatat(AT_FDCWD, path.c_str(), &link, AT_SYMLINK_NOFOLLOW) == 0 &&
             S_ISLNK(link.st_mode);
  missing = fd < 0 && open_error == ENOENT && !dangling;
  errno = open_error;
  return fd < 0 ? no_file : fd;
}

char* map_shared(file_handle file, std::size_t size) {
  void* const bytes =
      ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, static_cast<int>(file), 0);
  return bytes == MAP_FAILED ? nullptr : static_cast<char*>(bytes);
}

void unmap(char* bytes, std::size_t size) { ::munmap(bytes, size); }

bool reserve_space(file_handle file, std::uint64_t size) {
  const int failure = ::posix_fallocate(static_cast<int>(file), 0, static_cast<off_t>(size));
  errno = failure;
  return failure == 0;
}

bool folder_entries(const std::string& folder, std::vector<std::string>& names) {
  DIR* const listing = ::opendir(folder.c_str());
  if (listing == nullptr) {
    return false;
  }
  while (const dirent* entry = ::readdir(listing)) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") {
      names.emplace_back(name);
    }
  }
  ::closedir(listing);
  return true;
}

std::string last_error() { return error_text(errno); }

// A FIFO is taken only while a process reads it: opened for writing alone with O_NONBLOCK, one
// without a reader is refused instead of waited for (open() would block until a reader came,
// forever if none does).
file_handle open_records(const std::string& path, bool alone, bool& readable, std::string& error) {
  constexpr int flags = O_APPEND | O_CREAT | O_CLOEXEC | O_NONBLOCK;
  readable = true;
  int fd = ::open(path.c_str(), O_RDWR | flags, 0666);
  if (fd < 0 && errno == EACCES) {
    readable = false;
    fd = ::open(path.c_str(), O_WRONLY | flags, 0666);
  }
  const auto refuse = [&](const std::string& why) {
    error = why;
    close_file(fd);
    return no_file;
  };
  struct stat info {};
  if (fd < 0) {
    const int open_error = errno;
    const char* const kind =
        ::fstatat(AT_FDCWD, path.c_str(), &info, 0) == 0 ? unusable_kind(info.st_mode) : nullptr;
    return refuse(kind != nullptr ? kind : error_text(open_error));
  }
  fd = above_standard(fd);
  if (fd < 0 || ::fstatat(fd, "", &info, AT_EMPTY_PATH) != 0) {
    return refuse(error_text(errno));
  }
  if (S_ISFIFO(info.st_mode)) {
    ::close(fd);
    fd = above_standard(::open(path.c_str(), O_WRONLY | flags));
    if (fd < 0) {
      return refuse(errno == ENXIO ? "it is a FIFO (named pipe) that no process reads"
                                   : error_text(errno));
    }
  } else if (const char* const kind = unusable_kind(info.st_mode)) {
    return refuse(kind);
  }
  ::fcntl(fd, F_SETFL, O_APPEND);  // writes may wait from now on
  if (alone && (S_ISREG(info.st_mode) || S_ISFIFO(info.st_mode)) && !lock(fd, LOCK_EX | LOCK_NB)) {
    return refuse(errno == EWOULDBLOCK ? "it is in use by another process" : error_text(errno));
  }
  return static_cast<file_handle>(fd);
}

file_handle create_new(const std::string& path, bool private_file, bool& exists) {
  const int fd = above_standard(::open(
      path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_EXCL | O_CLOEXEC, private_file ? 0600 : 0666));
  exists = fd < 0 && errno == EEXIST;
  return fd < 0 ? no_file : fd;
}

void close_file(file_handle file) {
  if (file >= 0) {
    ::close(static_cast<int>(file));
  }
}

file_status status_of(file_handle file) {
  return status_at(static_cast<int>(file), "", AT_EMPTY_PATH);
}

file_handle standard_stream(int number) { return number == 1 ? STDOUT_FILENO : STDERR_FILENO; }

// Open file description locks far past any end of file, apart from the appenders' flock(): a log
// holds one byte of the marked range (its own), a trace the whole range, so a trace and a log on
// one file never both get it, in any order, while logs share a file freely.
#if defined(F_OFD_SETLK)
bool mark_use(file_handle file, bool trace, std::string& error) {
  constexpr off_t marked_start = off_t{1} << 62;
  constexpr off_t marked_length = off_t{1} << 32;
  const int fd = static_cast<int>(file);
  struct flock place {};
  place.l_whence = SEEK_SET;
  place.l_start = marked_start;
  place.l_len = trace ? marked_length : 1;
  const auto slot = static_cast<off_t>(::getpid()) % marked_length;
  for (off_t tries = 0; tries < 64; ++tries) {
    if (!trace) {
      place.l_start = marked_start + (slot + tries) % marked_length;
    }
    place.l_type = F_WRLCK;
    if (::fcntl(fd, F_OFD_SETLK, &place) == 0 || (errno != EAGAIN && errno != EACCES)) {
      return true;  // marked, or not supported here
    }
    struct flock holder = place;
    if (::fcntl(fd, F_OFD_GETLK, &holder) != 0) {
      return true;
    }
    if (holder.l_type == F_UNLCK) {
      continue;  // let go meanwhile
    }
    const bool held_by_log = holder.l_len == 1;
    if (trace || !held_by_log) {
      error = held_by_log ? "it is in use as a log by another process"
                          : "it is in use as a trace by another process";
      return false;
    }
    // Another log on the same byte (a process of another PID namespace): the next byte.
  }
  return true;
}
#else
bool mark_use(file_handle, bool, std::string&) { return true; }
#endif

turn try_turn(file_handle file) {
  if (lock(static_cast<int>(file), LOCK_EX | LOCK_NB)) {
    return turn::taken;
  }
  return errno == EWOULDBLOCK ? turn::busy : turn::failed;
}

void end_turn(file_handle file) { lock(static_cast<int>(file), LOCK_UN); }

// lseek() rather than fstat(): this runs as the process ends too, when a preloaded library that
// replaces fstat() (libfaketime) may be gone.
bool size_of(file_handle file, std::uint64_t& size) {
  const off_t end = ::lseek(static_cast<int>(file), 0, SEEK_END);
  size = end >= 0 ? static_cast<std::uint64_t>(end) : 0;
  return end >= 0;
}

bool read_at(file_handle file, std::uint64_t at, char* data, std::size_t size, std::size_t& got) {
  const ssize_t read = ::pread(static_cast<int>(file), data, size, static_cast<off_t>(at));
  got = read > 0 ? static_cast<std::size_t>(read) : 0;
  if (read >= 0 && got < size) {
    errno = EIO;  // shorter than it said
  }
  return read >= 0;
}

bool write_all(file_handle file, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t written = ::write(static_cast<int>(file), data, size);
    if (written < 0 && errno != EINTR) {
      return false;
    }
    const auto done = static_cast<std::size_t>(written > 0 ? written : 0);
    data += done;
    size -= done;
  }
  return true;
}

bool cut(file_handle file, std::uint64_t size) {
  return ::ftruncate(static_cast<int>(file), static_cast<off_t>(size)) == 0;
}

std::size_t pipe_piece() { return PIPE_BUF; }

// SIGPIPE and SIGXFSZ held back: a write then fails (EPIPE, EFBIG). What the writes raised is taken
// back before the signals are let through.
namespace {
sigset_t quiet_signals;
sigset_t mask_before;
sigset_t pending_before;
}  // namespace

quiet_writes::quiet_writes() {
  sigemptyset(&quiet_signals);
  sigaddset(&quiet_signals, SIGPIPE);
  sigaddset(&quiet_signals, SIGXFSZ);
  ::pthread_sigmask(SIG_BLOCK, &quiet_signals, &mask_before);
  sigpending(&pending_before);
}

quiet_writes::~quiet_writes() {
  const int saved_errno = errno;
  sigset_t now;
  sigpending(&now);
  for (const int number : {SIGPIPE, SIGXFSZ}) {
    if (sigismember(&now, number) == 1 && sigismember(&pending_before, number) != 1) {
      sigset_t one;
      sigemptyset(&one);
      sigaddset(&one, number);
      const timespec no_wait{};
      ::sigtimedwait(&one, nullptr, &no_wait);
    }
  }
  ::pthread_sigmask(SIG_SETMASK, &mask_before, nullptr);
  errno = saved_errno;
}

// link() fails with EEXIST rather than replace a file; rename() replaces.
bool place(const std::string& temporary, const std::string& path, bool replace, bool& exists,
           std::string& error) {
  const bool placed = replace ? ::rename(temporary.c_str(), path.c_str()) == 0
                              : ::link(temporary.c_str(), path.c_str()) == 0;
  exists = !placed && errno == EEXIST;
  error = placed ? std::string() : error_text(errno);
  ::unlink(temporary.c_str());  // after link(); gone already after rename()
  return placed;
}

void remove_file(const std::string& path) { ::unlink(path.c_str()); }

unsigned long process_id() { return static_cast<unsigned long>(::getpid()); }

void kill_process() {
  ::kill(::getpid(), SIGKILL);
  for (;;) {
    ::pause();  // SIGKILL cannot be held back: never reached
  }
}

// raise() delivers the signal before it returns (to this thread, where it is not blocked), to the
// program's handler or its default action.
void interrupt_process() { ::raise(SIGINT); }

void pause_milliseconds(int milliseconds) {
  const timespec pause{milliseconds / 1000, (milliseconds % 1000) * 1000000L};
  ::nanosleep(&pause, nullptr);
}

// A store into a mapping whose file another program has truncated raises SIGBUS. Within the guarded
// page the handler maps an anonymous page in its place holding the process's own copy of the
// levels, reports once, and the store goes on there. Anything else goes to the earlier handling.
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
  const bool ours = info->si_code > 0 && guard.page != nullptr && address >= guard.page &&
                    address < guard.page + guard.page_size;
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
  // Not ours: the fault repeats under the handling from before; a signal sent by another process is
  // raised again.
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

file_status look_up(const std::string& path) { return status_at(AT_FDCWD, path.c_str(), 0); }

std::uint64_t monotonic_nanoseconds() {
  struct timespec now {};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::uint64_t>(now.tv_sec) * 1000000000U +
         static_cast<std::uint64_t>(now.tv_nsec);
}

}  // namespace boardsim::platform
