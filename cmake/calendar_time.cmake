# Calendar time is a signed 64-bit count of seconds in every build. On
# 32-bit targets the C libraries default to a 32-bit time_t, which ends in
# January 2038: mingw-w64 on i686 unless asked for the 64-bit functions of
# msvcrt, glibc unless asked for 64-bit time. motion/system_clock.cpp
# checks the width when it compiles.
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  if(MINGW)
    add_compile_definitions(__MINGW_USE_VC2005_COMPAT)
  elseif(UNIX)
    add_compile_definitions(_FILE_OFFSET_BITS=64 _TIME_BITS=64)
  endif()
endif()
