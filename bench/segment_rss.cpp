// Steps N segments through the engine on the simulated board (delay 0, call
// log off), then prints its own peak resident memory:
//
//   segment_rss N   ->   "segments N peak_rss_kib R vm_hwm_kib H"
//
// R is getrusage's ru_maxrss, H the VmHWM line of /proc/self/status. They
// differ when the process was a bigger program before exec: the kernel
// carries that program's largest resident size into ru_maxrss (a shell
// that forked this one, a benchmark that spawned it), never into VmHWM.
//
// The path goes round a square of 300 steps a side (the dragon's 1.5 mm
// moves at 200 steps per mm), one side per segment, 298 pulses each.
// run_bench runs it for several N: the engine keeps no per-segment state,
// so neither figure must grow with N.
#include <sys/resource.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "bench_folder.h"
#include "machine_config.h"
#include "motion_state.h"
#include "board_output.h"
#include "peak_memory.h"
#include "stepper_port.h"

int main(int argc, char** argv) {
  char* end = nullptr;
  const long long segments = argc == 2 ? std::strtoll(argv[1], &end, 10) : -1;
  if (argc != 2 || *end != '\0' || segments < 0) {
    std::fputs("usage: segment_rss SEGMENTS\n", stderr);
    return 2;
  }
  const bench_folder folder;
  use_simulated_board_in(folder.path());
  board_output board;
  stepper_port::port_open(board);
  stepper_port::port_power_up(board);

  machine_config config;
  config.x = {200, 1.0, 0};
  config.y = {200, 1.0, 1};
  motion_state motion = motion_setup(config, 0);
  constexpr double side = 300.0;
  constexpr double corners[4][2] = {{side, 0.0}, {side, side}, {0.0, side}, {0.0, 0.0}};
  for (long long k = 0; k < segments; ++k) {
    const auto& corner = corners[k % 4];
    step_segment(motion, corner[0], corner[1]);
  }
  stepper_port::port_power_down(board);

  rusage usage{};
  if (::getrusage(RUSAGE_SELF, &usage) != 0) {
    std::perror("segment_rss: getrusage");
    return 1;
  }
  std::printf("segments %lld peak_rss_kib %ld vm_hwm_kib %ld\n", segments, usage.ru_maxrss,
              own_vm_hwm_kib());
  return 0;
}
