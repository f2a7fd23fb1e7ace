// Scanning answers as C's formatted input does: numbers, limits and the confirmation word.
#include "console_input.h"

#include <gtest/gtest.h>

#include <cmath>

#include "memory_stream.h"

namespace {

// Reads the stream to its end, so it can be called once per stream and only after the scan under
// test. The character is held in an int because a char could not tell EOF from a 0xFF byte.
std::string rest_of(std::FILE* file) {
  std::string rest;
  for (int c = std::getc(file); c != EOF; c = std::getc(file)) {
    rest.push_back(static_cast<char>(c));
  }
  return rest;
}

}  // namespace

TEST(ScanInt32, ReadsLikePercentDAndReportsWhatItCannotStore) {
  struct row {
    // A string with its own length, not a C string, because one row begins with a NUL byte: the
    // length 2 is passed so that the row does not end up empty.
    std::string input;
    scan_status status;
    std::int32_t value;  // when ok
    std::string left;    // what stays on the stream
  };
  for (const row& c : {
           // Leading white space is skipped, the character that ends a number stays on the stream,
           // and a number out of range is still consumed whole: "2147483648 5" leaves " 5".
           row{" \n\t42\n", scan_status::ok, 42, "\n"},
           row{"+7 8", scan_status::ok, 7, " 8"},
           row{"-0", scan_status::ok, 0, ""},
           row{"12abc", scan_status::ok, 12, "abc"},
           row{"0012", scan_status::ok, 12, ""},
           row{"2147483647", scan_status::ok, 2147483647, ""},
           row{"-2147483648", scan_status::ok, -2147483647 - 1, ""},
           row{"2147483648 5", scan_status::out_of_range, 0, " 5"},
           row{"-2147483649", scan_status::out_of_range, 0, ""},
           row{"123456789012345678901234567890x", scan_status::out_of_range, 0, "x"},
           row{"abc", scan_status::not_a_number, 0, "abc"},
           row{"- 5", scan_status::not_a_number, 0, " 5"},  // the sign is consumed
           row{"+", scan_status::not_a_number, 0, ""},
           row{"1.5", scan_status::ok, 1, ".5"},
           row{std::string("\0" "1", 2), scan_status::not_a_number, 0, std::string("\0" "1", 2)},
           row{"", scan_status::end_of_input, 0, ""},
           row{" \r\n \n", scan_status::end_of_input, 0, ""},
           // No number needs more than 4096 characters: reading stops after
           // the 4097th, which is dropped.
           row{"-" + std::string(4094, '0') + "7 8", scan_status::ok, -7, " 8"},
           row{std::string(4096, '0') + "7 8", scan_status::too_long, 0, " 8"},
           row{"+" + std::string(4095, '0') + "78", scan_status::too_long, 0, "8"},
       }) {
    // Cut to 40 characters because some rows hold over 4000.
    SCOPED_TRACE(c.input.substr(0, 40));
    const file_handle in = memory_stream(c.input);
    // No row expects -99, so the value still being -99 after a failure shows that nothing was
    // stored.
    std::int32_t value = -99;
    EXPECT_EQ(scan_int32(in.get(), value), c.status);
    EXPECT_EQ(value, c.status == scan_status::ok ? c.value : -99) << "no value stored on failure";
    EXPECT_EQ(rest_of(in.get()), c.left);
  }
}

TEST(ScanDouble, ReadsLikePercentLf) {
  struct row {
    std::string input;
    scan_status status;
    double value;
  };
  for (const row& c : {
           // A value too large for a double is ok and infinite, unlike the out_of_range of
           // scan_int32. The limit counts sign, point and digits: "-0.5" and 4092 zeros make 4096
           // characters and pass, one more zero is too long.
           row{" 2.5\n", scan_status::ok, 2.5},
           row{"-1e3", scan_status::ok, -1000.0},
           row{"7", scan_status::ok, 7.0},
           row{"1e999", scan_status::ok, HUGE_VAL},
           row{"-inf", scan_status::ok, -HUGE_VAL},
           row{"x", scan_status::not_a_number, 0.0},
           row{"", scan_status::end_of_input, 0.0},
           row{"\n\n", scan_status::end_of_input, 0.0},
           // At most 4096 characters of a number, white space not counted.
           row{"\n " + std::string(4093, '0') + "2.5", scan_status::ok, 2.5},
           row{"-0.5" + std::string(4092, '0'), scan_status::ok, -0.5},
           row{"-0.5" + std::string(4093, '0'), scan_status::too_long, 0.0},
           row{std::string(4094, '0') + "2.5", scan_status::too_long, 0.0},
           row{"1e" + std::string(4095, '0'), scan_status::too_long, 0.0},
       }) {
    SCOPED_TRACE(c.input.substr(0, 40));
    const file_handle in = memory_stream(c.input);
    double value = -99.0;
    EXPECT_EQ(scan_double(in.get(), value), c.status);
    EXPECT_EQ(value, c.status == scan_status::ok ? c.value : -99.0);
  }
  // Kept out of the table because NaN compares unequal even to itself, so EXPECT_EQ would fail on
  // a correct answer.
  const file_handle nan_answer = memory_stream("nan");
  double value = 0.0;
  EXPECT_EQ(scan_double(nan_answer.get(), value), scan_status::ok);
  EXPECT_TRUE(std::isnan(value));
}

// White space, line breaks included, is skipped, then one character is consumed: "Yes" leaves
// "es". Only a capital Y confirms; "y", another character or the end of the input all mean no.
TEST(ScanConfirmation, OnlyTheFirstCharacterOfTheWordCounts) {
  struct row {
    std::string input;
    bool yes;
    std::string left;
  };
  for (const row& c : {
           row{"Y\n", true, "\n"},
           row{"Yes", true, "es"},
           row{"Y2", true, "2"},
           row{"\n\n   \nY please\n", true, " please\n"},
           row{"y\n", false, "\n"},
           row{"n", false, ""},
           row{"no thanks", false, "o thanks"},
           row{"x", false, ""},
           row{"", false, ""},
           row{" \n\t\n", false, ""},
       }) {
    SCOPED_TRACE(c.input.substr(0, 40));
    const file_handle in = memory_stream(c.input);
    EXPECT_EQ(scan_confirmation(in.get()), c.yes);
    EXPECT_EQ(rest_of(in.get()), c.left);
  }
}
