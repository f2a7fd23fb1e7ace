// The 64-bit Windows programs and simulated board (build/mingw64), run under
// Wine, against the Linux ones of this build: the same answers, the same
// stepcfg2.txt and the same starting board, each side in fresh folders of
// its own. Standard output (with the Windows line ends turned back), the
// exit status, the board's reports, its call log and its state file must
// match; only the clock stamps and elapsed times are masked.
//
// Needs STEPTABLE_WINDOWS_BUILD (the mingw64 build folder; without it the
// cases are skipped) and WINEPREFIX (a prefix made with wineboot, whose Z:
// drive is /, with a server already running): tools/run-windows-tests sets
// that up.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "process_runner.h"
#include "wine_support.h"
#include "without_clock.h"

namespace fs = std::filesystem;

namespace {

using namespace wine_support;

void write_file(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// The programs of both builds are in folders of their own names.
std::string linux_program(const std::string& name) {
  return std::string(STEPTABLE_BUILD_DIR) + "/" + name + "/" + name;
}

// Where the state file goes when BOARDSIM_DIR is empty.
enum class state_folder { given, per_user_default };

struct comparison_case {
  const char* name;
  const char* run;          // the program
  const char* config;       // stepcfg2.txt; null: no such file
  const char* input;        // standard input
  const char* port_before;  // the state file before the run; null: none
  const char* fault = "";   // BOARDSIM_FAULT
  state_folder folder = state_folder::given;
  // A known difference of the C libraries: where the Linux program prints
  // linux_text, the Windows one prints windows_text.
  const char* linux_text = nullptr;
  const char* windows_text = nullptr;
  // A G-code program: written as part.nc into the working folder, whose
  // name is then the program's one argument.
  const char* gcode = nullptr;
  const char* settings = nullptr;  // steptable.toml; null: no such file
};

// The program's arguments: the G-code file, if the case has one.
std::vector<std::string> arguments_of(const comparison_case& c) {
  return c.gcode != nullptr ? std::vector<std::string>{"part.nc"} : std::vector<std::string>{};
}

void PrintTo(const comparison_case& c, std::ostream* out) { *out << c.name; }

// What one side's run left: the exit status, what it printed, the board's
// log and levels.
struct side_run {
  process_runner::result result;
  std::string log;
  std::string port;
};

// The per-user state folder of the Wine prefix: LOCALAPPDATA, which Wine
// sets for every process to the prefix's own, whatever the caller's
// environment says.
fs::path wine_local_app_data() {
  const fs::path users = fs::path(required_variable("WINEPREFIX")) / "drive_c" / "users";
  for (const auto& user : fs::directory_iterator(users)) {
    const fs::path local = user.path() / "AppData" / "Local";
    if (user.path().filename() != "Public" && fs::is_directory(local)) {
      return local;
    }
  }
  throw std::runtime_error("no user's AppData\\Local in " + users.string());
}

class WineComparison : public testing::TestWithParam<comparison_case> {
 protected:
  void SetUp() override {
    // Outside the Windows stage (a plain ctest of a Linux build) there is
    // nothing to compare with.
    if (std::getenv("STEPTABLE_WINDOWS_BUILD") == nullptr) {
      GTEST_SKIP() << "STEPTABLE_WINDOWS_BUILD is not set: run tools/run-windows-tests";
    }
    std::string name = testing::UnitTest::GetInstance()->current_test_info()->name();
    name = replace_all(name, "/", "-");
    root_ =
        fs::temp_directory_path() / ("steptable-wine-" + name + "-" + std::to_string(::getpid()));
    fs::remove_all(root_);
  }
  void TearDown() override {
    if (!root_.empty() && !HasFailure()) {
      fs::remove_all(root_);
    }
  }

  // Prepares side ("linux" or "windows") the same way: the working folder
  // with stepcfg2.txt, the board's folder with its state file.
  void prepare(const char* side, const comparison_case& c, const fs::path& state) const {
    const fs::path folder = root_ / side;
    fs::create_directories(folder / "work");
    if (c.config != nullptr) {
      write_file(folder / "work" / "stepcfg2.txt", c.config);
    }
    if (c.gcode != nullptr) {
      write_file(folder / "work" / "part.nc", c.gcode);
    }
    if (c.settings != nullptr) {
      write_file(folder / "work" / "steptable.toml", c.settings);
    }
    fs::remove(state / "board0-port10");
    if (c.port_before != nullptr) {
      write_file(state / "board0-port10", c.port_before);
    }
  }

  side_run collect(process_runner::result result, const fs::path& log,
                   const fs::path& state) const {
    return {std::move(result), read_file(log), read_file(state / "board0-port10")};
  }

  side_run run_linux(const comparison_case& c) const {
    const fs::path folder = root_ / "linux";
    const fs::path state =
        c.folder == state_folder::given ? folder / "board" : folder / "state" / "boardsim";
    prepare("linux", c, state);
    const process_runner::environment variables = {
        {"BOARDSIM_DIR", c.folder == state_folder::given ? state.string() : ""},
        {"XDG_STATE_HOME", (folder / "state").string()},
        {"BOARDSIM_LOG", (folder / "board.log").string()},
        {"BOARDSIM_FAULT", c.fault},
        {"TZ", "UTC0"}};
    const std::string program = linux_program(c.run);
    return collect(
        process_runner::run(program, arguments_of(c), variables, c.input, (folder / "work").string()),
        folder / "board.log", state);
  }

  // side: the folder of this run under the case's own; debug: Wine's
  // WINEDEBUG channels.
  side_run run_windows(const comparison_case& c, const char* side = "windows",
                       const char* debug = "-all") const {
    const fs::path folder = root_ / side;
    const fs::path state =
        c.folder == state_folder::given ? folder / "board" : wine_local_app_data() / "boardsim";
    prepare(side, c, state);
    // The program and the simulated board side by side, where Windows
    // looks for a DLL first.
    const fs::path build = required_variable("STEPTABLE_WINDOWS_BUILD");
    const std::string exe = std::string(c.run) + ".exe";
    fs::create_directories(folder / "programs");
    fs::copy_file(build / c.run / exe, folder / "programs" / exe);
    fs::copy_file(build / "boardsim" / "cbw64.dll", folder / "programs" / "cbw64.dll");
    const process_runner::environment variables = {
        {"WINEDEBUG", debug},
        {"WINEDLLOVERRIDES", "winedbg.exe=d"},  // a crash ends the run, with its status
        {"BOARDSIM_DIR", c.folder == state_folder::given ? windows_path(state) : ""},
        {"BOARDSIM_LOG", windows_path(folder / "board.log")},
        {"BOARDSIM_FAULT", c.fault},
        {"TZ", "UTC0"}};  // Wine reads only the POSIX form
    std::vector<std::string> arguments = arguments_of(c);
    arguments.insert(arguments.begin(), (folder / "programs" / exe).string());
    return collect(process_runner::run(wine_loader(), arguments, variables, c.input,
                                       (folder / "work").string()),
                   folder / "board.log", state);
  }

  // A Windows side that failed without a word: Wine now and then ends a
  // program before its first line, on a busy machine. It is run once more;
  // when it fails without a word again, once more with Wine's error
  // channels on, and what Wine says then goes with the failure.
  side_run windows_run_once_more_if_silent(const comparison_case& c) const {
    const auto silent = [](const side_run& run) {
      const process_runner::result& r = run.result;
      return (r.exit_code != 0 || r.signal != 0) && r.out.empty() && r.err.empty();
    };
    const side_run first = run_windows(c);
    if (!silent(first)) {
      return first;
    }
    fs::remove_all(root_ / "windows");  // the same run again, from a fresh folder
    const side_run second = run_windows(c);
    if (!silent(second)) {
      std::cerr << "note: the Windows side ended without a word once (status "
                << first.result.exit_code << "); its second run is compared\n";
      return second;
    }
    const side_run again = run_windows(c, "windows-again", "err+all");
    ADD_FAILURE() << "the Windows side ended with status " << second.result.exit_code
                  << " (signal " << second.result.signal
                  << ") and printed nothing, twice. Run once more with WINEDEBUG=err+all: "
                  << "status " << again.result.exit_code << ", standard output:\n"
                  << again.result.out << "\nstandard error:\n"
                  << again.result.err;
    return second;
  }

  // The board's reports name its state folder, which differs by side.
  std::string reports(const side_run& r, const comparison_case& c, const char* side) const {
    const fs::path folder = root_ / side;
    std::string text = r.result.err;
    if (c.folder == state_folder::given) {
      text = replace_all(text,
                         std::string(side) == "windows" ? windows_path(folder / "board")
                                                        : (folder / "board").string(),
                         "<state folder>");
    }
    return text;
  }

  // The Windows board's reports as the Linux board's would read: the DLL
  // first says, once, that it is the simulated board and where its state
  // file is; its reports begin with its own name and join paths with "\".
  std::string windows_reports(const side_run& r, const comparison_case& c) const {
    // The per-user folder as Wine names it for its programs, on drive C:.
    std::string state = "<state folder>";
    if (c.folder == state_folder::per_user_default) {
      const fs::path drive_c = fs::path(required_variable("WINEPREFIX")) / "drive_c";
      state = replace_all(
          "C:\\" + fs::relative(wine_local_app_data() / "boardsim", drive_c).string(), "/", "\\");
    }
    const std::string notice =
        "cbw64: simulated board: not the board maker's cbw64.dll, no table moves; line levels in " +
        state + "\\board0-port10\n";
    std::string text = reports(r, c, "windows");
    EXPECT_EQ(text.substr(0, notice.size()), notice);
    text = text.substr(text.find('\n') + 1);
    EXPECT_EQ(text.find("simulated board:"), std::string::npos) << "said more than once";
    text = replace_all(text, "<state folder>\\", "<state folder>/");
    if (text.starts_with("cbw64: ")) {
      text.replace(0, 7, "cbw32: ");
    }
    return replace_all(text, "\ncbw64: ", "\ncbw32: ");
  }

  fs::path root_;
};

TEST_P(WineComparison, WindowsRunMatchesLinuxRun) {
  const comparison_case& c = GetParam();
  const side_run linux_run = run_linux(c);
  const side_run windows_run = windows_run_once_more_if_silent(c);

  EXPECT_EQ(linux_run.result.signal, 0);
  EXPECT_EQ(windows_run.result.exit_code, linux_run.result.exit_code);
  // Standard output in text mode: every line ends in "\r\n".
  const std::string windows_out = windows_run.result.out;
  EXPECT_EQ(replace_all(windows_out, "\r\n", "").find('\n'), std::string::npos);
  std::string expected_out = without_clock(linux_run.result.out);
  if (c.linux_text != nullptr) {
    EXPECT_NE(expected_out.find(c.linux_text), std::string::npos) << "the difference is gone";
    expected_out = replace_all(expected_out, c.linux_text, c.windows_text);
  }
  EXPECT_EQ(without_clock(replace_all(windows_out, "\r\n", "\n")), expected_out);
  EXPECT_EQ(windows_reports(windows_run, c), reports(linux_run, c, "linux"));
  EXPECT_EQ(windows_run.log, linux_run.log);
  EXPECT_EQ(windows_run.port, linux_run.port);
  // A run that did nothing would match too.
  EXPECT_FALSE(linux_run.log.empty());
  EXPECT_EQ(linux_run.port.size(), 8U);
}

// 200 steps per millimetre; with c = 0.05 every dragon move is 20 steps.
constexpr const char* dragon_config = "200 1.0 0\n200 1.0 1\n";
// The demo table: 400 steps per 5 mm, 80 per millimetre.
constexpr const char* demo_config = "400 5.0 1\n400 5.0 0\n";
constexpr const char* spiral_config = "20 1.0 0\n20 1.0 1\n";

const comparison_case port_cases[] = {
    {"portreset_new_board", "portreset", nullptr, "", nullptr},
    {"portreset_lines_high", "portreset", nullptr, "", "11111111"},
    {"portreset_without_board", "portreset", nullptr, "", "00100100", "noboard"},
    {"portreset_malformed_state", "portreset", nullptr, "", "0010010"},
    {"portreset_bad_character", "portreset", nullptr, "", "0010x100"},
    {"portreset_per_user_folder", "portreset", nullptr, "", "11111111", "",
     state_folder::per_user_default},
    {"portreset_unknown_fault", "portreset", nullptr, "", nullptr, "smoke"},
};
INSTANTIATE_TEST_SUITE_P(Portreset, WineComparison, testing::ValuesIn(port_cases),
                         [](const auto& info) { return std::string(info.param.name); });

const comparison_case dragon_cases[] = {
    {"order_minus_5", "dragonplot", dragon_config, "-5\n0.05\n0\nY\n", nullptr},
    {"order_0", "dragonplot", dragon_config, "0 0.05 1 Y\n", nullptr},
    {"order_3", "dragonplot", dragon_config, "3 0.05 2 Y\n", "00100100"},
    {"order_3_demo_table", "dragonplot", demo_config, "3 0.3 0 Y\n", nullptr},
    {"negative_c", "dragonplot", dragon_config, "1 -0.0625 0 Y\n", nullptr},
    {"hexadecimal_c", "dragonplot", dragon_config, "0 0x1.8p-4 0 Y\n", nullptr},
};
INSTANTIATE_TEST_SUITE_P(Dragonplot, WineComparison, testing::ValuesIn(dragon_cases),
                         [](const auto& info) { return std::string(info.param.name); });

const comparison_case spiral_cases[] = {
    {"three_turns", "spiralplot", spiral_config, "10 8 3 60 0 Y\n", nullptr},
    {"demo_answers", "spiralplot", demo_config, "20 15 3 100 1 Y\n", nullptr},
    {"fine_steps", "spiralplot", demo_config, "7.5 12.25 4.5 200 0 Y\n", nullptr},
    {"no_segment", "spiralplot", spiral_config, "-5\n3 2\n200\n0\nY\n", nullptr},
};
INSTANTIATE_TEST_SUITE_P(Spiralplot, WineComparison, testing::ValuesIn(spiral_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// A G-code program with lines, arcs both ways, a dwell and ignored words.
constexpr const char* gcode_program =
    "%\nG17 G21 G90 G94 G54\nG0 Z1\nG0 X2 Y1\nG1 X12 Y1 F300\nG02 X14 Y3 I0 J2\n"
    "G3 X12 Y5 R2\nG91 G1 X-10\nG90 G4 P0.1\nG2 X2 Y1 I0 J-2\nM30\n%\n";

const comparison_case gcode_cases[] = {
    {"program", "gcodeplot", demo_config, "3 Y\n", nullptr, "", state_folder::given, nullptr,
     nullptr, gcode_program},
    {"not_confirmed", "gcodeplot", demo_config, "3 n\n", "11111111", "", state_folder::given,
     nullptr, nullptr, gcode_program},
    // A table with a lift, the program read by its moves: line 7 and its waits.
    {"lift", "gcodeplot", demo_config, "3 Y\n", nullptr, "", state_folder::given, nullptr,
     nullptr, gcode_program, "lift = true\nlift_down_settle = 0.02\nlift_up_settle = 0.01\n"},
    // Paced by its plan: no delay asked, the plan's duration in the summary
    // and at the end, the same pulses on both systems.
    {"planned", "gcodeplot", demo_config, "Y\n", nullptr, "", state_folder::given, nullptr,
     nullptr, gcode_program,
     "lift = true\nlift_down_settle = 0.02\nlift_up_settle = 0.01\nacceleration_x = 800\n"
     "acceleration_y = 600\nboard_call_time = 2\n"},
};
INSTANTIATE_TEST_SUITE_P(Gcodeplot, WineComparison, testing::ValuesIn(gcode_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// Every early exit of the README's table that a run on the board can reach.
const comparison_case early_exit_cases[] = {
    {"missing_config", "spiralplot", nullptr, "10 10 3 200 0 Y\n", nullptr},
    {"config_dirx_2", "dragonplot", "200 1.0 2\n200 1.0 1\n", "0 0.05 0 Y\n", nullptr},
    {"config_field_missing", "spiralplot", "20 1.0 0\n20\n", "", nullptr},
    {"config_field_out_of_range", "dragonplot", "20 1.0 0\n3000000000 1.0 1\n", "", nullptr},
    // What Windows editors write, read in text mode: the message names the
    // likely cause.
    {"config_decimal_comma", "dragonplot", "400 5,0 1\r\n400 5,0 0\r\n", "", nullptr},
    {"config_utf8_byte_order_mark", "spiralplot", "\xEF\xBB\xBF" "400 5.0 1\r\n400 5.0 0\r\n",
     "", nullptr},
    {"answer_n", "dragonplot", dragon_config, "0 0.05 0 n\n", nullptr},
    {"answer_y_lower_case", "spiralplot", spiral_config, "10 10 3 200 0 y\n", nullptr},
    {"answer_end_of_input", "spiralplot", spiral_config, "10 10 3", nullptr},
    {"answer_not_a_number", "dragonplot", dragon_config, "five 0.05 0 Y\n", nullptr},
    {"answer_out_of_range", "spiralplot", spiral_config, "10 10 3 3000000000 0 Y\n",
     nullptr},
    {"answer_integer_with_fraction", "dragonplot", dragon_config, "1.5 0 Y\n", nullptr},
    {"dragon_order_26", "dragonplot", dragon_config, "26 0.05 0 Y\n", nullptr},
    {"delay_out_of_range", "dragonplot", dragon_config, "0 0.05 2147484 Y\n", nullptr},
    {"spiral_no_segments", "spiralplot", spiral_config, "10 10 -3 200 0 Y\n", nullptr},
    {"spiral_endless", "spiralplot", spiral_config, "1e300 10 1e300 200 0 Y\n", nullptr},
};
INSTANTIATE_TEST_SUITE_P(EarlyExit, WineComparison, testing::ValuesIn(early_exit_cases),
                         [](const auto& info) { return std::string(info.param.name); });

// Numbers that C's formatted input reads as not-a-number, infinite or out
// of range, read and printed by each C library.
const comparison_case special_number_cases[] = {
    {"c_nan", "dragonplot", dragon_config, "0 nan 0 Y\n", nullptr},
    // Both read "-nan" as a NaN with the sign bit set, but mingw-w64's
    // printf prints every NaN as "nan" where glibc's shows the sign.
    {"c_minus_nan", "dragonplot", dragon_config, "0 -nan 0 Y\n", nullptr, "",
     state_folder::given, "c:                         -nan mm",
     "c:                          nan mm"},
    {"c_NAN_with_payload", "dragonplot", dragon_config, "0 NAN(123) 0 Y\n", nullptr},
    {"c_inf", "dragonplot", dragon_config, "0 inf 0 Y\n", nullptr},
    {"c_minus_infinity", "dragonplot", dragon_config, "0 -Infinity 0 Y\n", nullptr},
    {"c_1e999", "dragonplot", dragon_config, "0 1e999 0 Y\n", nullptr},
    {"c_minus_1e999", "dragonplot", dragon_config, "0 -1e999 0 Y\n", nullptr},
    {"c_1e_minus_999", "dragonplot", dragon_config, "0 1e-999 0 Y\n", nullptr},
    {"c_subnormal", "dragonplot", dragon_config, "0 4.9e-324 0 Y\n", nullptr},
    {"radius_nan", "spiralplot", spiral_config, "nan 10 3 200 0 Y\n", nullptr},
    {"radius_inf", "spiralplot", spiral_config, "inf 10 3 200 0 Y\n", nullptr},
    {"config_mm_nan_and_1e999", "spiralplot", "20 nan 0\n20 1e999 1\n", "5 5 1 20 0 Y\n",
     nullptr},
    {"config_mm_inf", "dragonplot", "20 1.0 0\n20 -inf 1\n", "0 0.05 0 Y\n", nullptr},
    {"config_mm_0", "dragonplot", "20 0 0\n20 1.0 1\n", "0 0.05 0 Y\n", nullptr},
};
INSTANTIATE_TEST_SUITE_P(SpecialNumbers, WineComparison, testing::ValuesIn(special_number_cases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
