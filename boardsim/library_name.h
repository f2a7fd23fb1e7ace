// The names this build of the simulated board goes by: the file of the board maker's library it
// stands in for, and the name its reports begin with. The Windows DLLs also say once, at the first
// call, that they are the simulated board: an operator who meant to drive the table sees that the
// run will not move it, and one who meant a dry run sees where its levels go.
#pragma once

namespace boardsim {

#if defined(_WIN64)
inline constexpr const char* library_file = "cbw64.dll";
inline constexpr const char* report_name = "cbw64";
inline constexpr bool announces_itself = true;
#elif defined(_WIN32)
inline constexpr const char* library_file = "cbw32.dll";
inline constexpr const char* report_name = "cbw32";
inline constexpr bool announces_itself = true;
#else
inline constexpr const char* library_file = "libcbw32.so";
inline constexpr const char* report_name = "cbw32";
inline constexpr bool announces_itself = false;
#endif

}  // namespace boardsim
