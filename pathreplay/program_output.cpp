// The ends pathreplay and plotpreview share: messages, statuses and the picture's file.
#include "program_output.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "svg_picture.h"
#include "system_files.h"

namespace pathreplay {

void fail(const char* program, const std::string& message) {
  // Comes first so that, where both streams go to one place, the text printed before the failure
  // stands before the message.
  std::fflush(stdout);
  std::fprintf(stderr, "%s: %s\n", program, message.c_str());
  std::exit(1);
}

void write_output_file(const char* program, const std::string& name, const std::string& what,
                       const std::function<void(std::FILE*)>& write) {
  const std::string failed = "cannot write " + what + ": ";
  const opened_output opened = open_output_file(name.c_str());
  if (opened.status == output_open::no_reader) {
    fail(program, failed + "a FIFO that no process reads");
  }
  if (opened.status != output_open::opened) {
    fail(program, failed + std::strerror(errno));
  }
  std::FILE* file = opened.file;
  try {
    write(file);
  } catch (const std::bad_alloc&) {
    // Closed before it is removed, since Windows does not normally remove an open file.
    std::fclose(file);
    std::remove(name.c_str());
    throw;
  }
  // The flush brings out errors still hidden in the buffer; ferror tells of a fwrite that failed
  // earlier, whose result write_svg does not look at.
  const bool written = std::fflush(file) == 0 && std::ferror(file) == 0;
  const int error = errno;
  // fclose stands first so that the file is closed even after a failed write. It may change errno,
  // so the earlier error is kept aside and used unless the close alone failed.
  if (std::fclose(file) != 0 || !written) {
    fail(program, failed + std::strerror(written ? errno : error));
  }
}

void write_svg(const char* program, const std::string& name, const step_path& path,
               mm_per_step scale, std::string_view title) {
  write_output_file(program, name, "the picture " + name, [&](std::FILE* file) {
    write_picture(path, scale, title, [file](std::string_view text) {
      std::fwrite(text.data(), 1, text.size(), file);
    });
  });
}

void finish_standard_output(const char* program, const char* what) {
  // ferror also catches a print that failed earlier, when this flush itself has nothing left to
  // write.
  if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0) {
    const int error = errno;
    std::fprintf(stderr, "%s: cannot write the %s to standard output: %s\n", program, what,
                 std::strerror(error));
    std::exit(1);
  }
}

}  // namespace pathreplay
