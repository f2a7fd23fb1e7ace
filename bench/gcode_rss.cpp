// Reads and checks one G-code program, then prints its own peak resident
// memory:
//
//   gcode_rss FILE   ->   "moves N vm_hwm_kib H"
//
// H is the VmHWM line of /proc/self/status. gcode_bench runs it for
// programs of several sizes: the growth of H with the moves is the memory a
// move costs while a program is read and kept.
#include <cstdio>

#include "gcode_path.h"
#include "gcode_reader.h"
#include "peak_memory.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fputs("usage: gcode_rss FILE\n", stderr);
    return 2;
  }
  const gcode_reading reading = read_gcode_file(argv[1]);
  if (!reading.error.empty()) {
    std::fprintf(stderr, "%s\n", reading.error.c_str());
    return 1;
  }
  if (check_gcode_steps(reading.program, 80.0, 80.0).line != 0) {
    std::fputs("gcode_rss: the program leaves the step range\n", stderr);
    return 1;
  }
  std::printf("moves %zu vm_hwm_kib %ld\n", reading.program.moves.size(), own_vm_hwm_kib());
  return 0;
}
