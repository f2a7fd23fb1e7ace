// The process's peak resident memory, read from the kernel.
#include "peak_memory.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

long own_vm_hwm_kib() {
  long kib = 0;
  if (std::FILE* status = std::fopen("/proc/self/status", "r")) {
    char line[256];
    while (std::fgets(line, sizeof line, status) != nullptr) {
      if (std::strncmp(line, "VmHWM:", 6) == 0) {
        // strtol skips the leading blanks and stops before the unit: "VmHWM:  5120 kB" gives 5120.
        kib = std::strtol(line + 6, nullptr, 10);
      }
    }
    std::fclose(status);
  }
  return kib;
}
