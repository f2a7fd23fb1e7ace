// The result codes of the simulated board's four functions. 0 is success; each fault has its own
// code. README.md lists them for users.
#pragma once

namespace boardsim::code {

inline constexpr int ok = 0;
inline constexpr int bad_board = 1;              // board other than 0
inline constexpr int no_board = 2;               // BOARDSIM_FAULT=noboard
inline constexpr int bad_port = 3;               // port other than 10
inline constexpr int bad_direction = 4;          // direction other than 1
inline constexpr int bad_line = 5;               // line outside 0..7
inline constexpr int bad_level = 6;              // level other than 0 or 1
inline constexpr int port_not_configured = 7;    // write before cbDConfigPort
inline constexpr int null_revision = 8;          // cbDeclareRevision(nullptr)
inline constexpr int state_folder_unusable = 9;  // folder unknown or unusable
inline constexpr int state_file_unusable = 10;   // file cannot be opened/mapped
inline constexpr int state_file_malformed = 11;  // found malformed, replaced
inline constexpr int log_unusable = 12;          // log cannot be opened
inline constexpr int trace_unusable = 13;        // trace cannot be opened

// A call the board refused: it changed nothing. The other faults (9 to 13) concern the library's
// files; their calls still do their work.
constexpr bool refused(int result) { return result >= bad_board && result <= null_revision; }

}  // namespace boardsim::code
