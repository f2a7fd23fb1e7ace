// The system's start time on Linux (/proc/stat's btime) and on Windows (the
// clock less the time since the start).
#include "boot_time.h"

#if defined(_WIN32)

#include <windows.h>

#include <ctime>

std::int64_t system_boot_time() {
  return static_cast<std::int64_t>(std::time(nullptr)) -
         static_cast<std::int64_t>(GetTickCount64() / 1000);
}

#else

#include <cstdio>
#include <cstring>

std::int64_t system_boot_time() {
  std::FILE* file = std::fopen("/proc/stat", "r");
  if (file == nullptr) {
    return 0;
  }
  long long seconds = 0;
  char line[256];
  while (std::fgets(line, sizeof line, file) != nullptr) {
    if (std::strncmp(line, "btime ", 6) == 0 && std::sscanf(line + 6, "%lld", &seconds) == 1) {
      break;
    }
  }
  std::fclose(file);
  return seconds;
}

#endif
