# 32-bit Windows (i686) with mingw-w64: cmake --preset mingw32.
set(CMAKE_SYSTEM_PROCESSOR i686)  # cmake/floating_point.cmake: SSE2, not x87
set(MINGW_TRIPLET i686-w64-mingw32)
include(${CMAKE_CURRENT_LIST_DIR}/mingw-w64-posix.cmake)
