// Makes the calls named on its command line, in order, as a program using
// the board would, and prints each call's result code on its own line:
//   revision 6.1 | revision null      cbDeclareRevision
//   handling REPORTING HANDLING       cbErrHandling
//   config BOARD PORT DIRECTION       cbDConfigPort
//   bit BOARD PORT LINE LEVEL         cbDBitOut
//   pulses COUNT LINE                 COUNT times line high then low (board 0,
//                                     port 10); prints the first non-zero
//                                     code, or 0
//   exit STATUS                       std::exit(STATUS)
//   kill                              ends itself with SIGKILL
//   await PATH                        creates PATH.ready, then waits until
//                                     PATH exists (at most 20 s, else
//                                     status 3): a test acts in between
// Without exit or kill it returns from main with 0. Bad usage: status 2.
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "digital_output_library.h"

namespace {

[[noreturn]] void usage(const char* problem) {
  std::fprintf(stderr, "board_driver: %s\n", problem);
  std::exit(2);
}

class arguments {
 public:
  arguments(int argc, char** argv) : argc_(argc), argv_(argv) {}
  bool done() const { return next_ >= argc_; }
  std::string_view word() {
    if (done()) {
      usage("missing argument");
    }
    return argv_[next_++];
  }
  int number() {
    const std::string text(word());
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0') {
      usage("not a number");
    }
    return static_cast<int>(value);
  }

 private:
  int argc_;
  char** argv_;
  int next_ = 1;
};

void print_code(int code) {
  std::printf("%d\n", code);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  arguments args(argc, argv);
  while (!args.done()) {
    const std::string_view command = args.word();
    if (command == "revision") {
      const std::string text(args.word());
      if (text == "null") {
        print_code(cbDeclareRevision(nullptr));
      } else {
        float revision = std::strtof(text.c_str(), nullptr);
        print_code(cbDeclareRevision(&revision));
      }
    } else if (command == "handling") {
      const int reporting = args.number();
      const int handling = args.number();
      print_code(cbErrHandling(reporting, handling));
    } else if (command == "config") {
      const int board = args.number();
      const int port = args.number();
      const int direction = args.number();
      print_code(cbDConfigPort(board, port, direction));
    } else if (command == "bit") {
      const int board = args.number();
      const int port = args.number();
      const int line = args.number();
      const int level = args.number();
      print_code(cbDBitOut(board, port, line, level));
    } else if (command == "pulses") {
      const int count = args.number();
      const int line = args.number();
      int first_fault = 0;
      for (int i = 0; i < 2 * count; ++i) {
        const int code = cbDBitOut(0, 10, line, 1 - i % 2);
        first_fault = first_fault != 0 ? first_fault : code;
      }
      print_code(first_fault);
    } else if (command == "exit") {
      std::exit(args.number());
    } else if (command == "kill") {
      std::raise(SIGKILL);
    } else if (command == "await") {
      const std::string path(args.word());
      if (std::FILE* ready = std::fopen((path + ".ready").c_str(), "w")) {
        std::fclose(ready);
      }
      int waited_ms = 0;
      while (::access(path.c_str(), F_OK) != 0) {
        if (waited_ms >= 20000) {
          std::exit(3);
        }
        ::usleep(1000);
        ++waited_ms;
      }
    } else {
      usage("unknown command");
    }
  }
  return 0;
}
