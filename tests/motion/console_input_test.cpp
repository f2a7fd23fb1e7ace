#include "console_input.h"

#include <gtest/gtest.h>

#include <cmath>

#include "memory_stream.h"

namespace {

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
    std::string input;
    scan_status status;
    std::int32_t value;  // when ok
    std::string left;    // what stays on the stream
  };
  for (const row& c : {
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
       }) {
    SCOPED_TRACE(c.input);
    const file_handle in = memory_stream(c.input);
    std::int32_t value = -99;
    EXPECT_EQ(scan_int32(in.get(), value), c.status);
    EXPECT_EQ(value, c.status == scan_status::ok ? c.value : -99) << "no value stored on failure";
    EXPECT_EQ(rest_of(in.get()), c.left);
  }
}

TEST(ScanDouble, ReadsLikePercentLf) {
  struct row {
    const char* input;
    scan_status status;
    double value;
  };
  for (const row& c : {
           row{" 2.5\n", scan_status::ok, 2.5},
           row{"-1e3", scan_status::ok, -1000.0},
           row{"7", scan_status::ok, 7.0},
           row{"1e999", scan_status::ok, HUGE_VAL},
           row{"-inf", scan_status::ok, -HUGE_VAL},
           row{"x", scan_status::not_a_number, 0.0},
           row{"", scan_status::end_of_input, 0.0},
           row{"\n\n", scan_status::end_of_input, 0.0},
       }) {
    SCOPED_TRACE(c.input);
    const file_handle in = memory_stream(c.input);
    double value = -99.0;
    EXPECT_EQ(scan_double(in.get(), value), c.status);
    EXPECT_EQ(value, c.status == scan_status::ok ? c.value : -99.0);
  }
  const file_handle nan_answer = memory_stream("nan");
  double value = 0.0;
  EXPECT_EQ(scan_double(nan_answer.get(), value), scan_status::ok);
  EXPECT_TRUE(std::isnan(value));
}

TEST(ScanConfirmation, OnlyTheFirstCharacterOfTheWordCounts) {
  struct row {
    std::string input;
    bool yes;
    std::string left;
  };
  for (const row& c : {
           row{"Y\n", true, "\n"},
           row{"Yes", true, ""},
           row{"Y2", true, ""},
           row{"\n\n   \nY please\n", true, " please\n"},
           row{"y\n", false, "\n"},
           row{"n", false, ""},
           row{"no thanks", false, " thanks"},
           row{"x", false, ""},
           row{"", false, ""},
           row{" \n\t\n", false, ""},
       }) {
    SCOPED_TRACE(c.input);
    const file_handle in = memory_stream(c.input);
    EXPECT_EQ(scan_confirmation(in.get()), c.yes);
    EXPECT_EQ(rest_of(in.get()), c.left);
  }
}

TEST(ScanConfirmation, AWordOfMegabytesIsReadWithoutLimit) {
  const std::string word = "Y" + std::string(8 << 20, 'x');
  const file_handle in = memory_stream(word + "\nnext");
  EXPECT_TRUE(scan_confirmation(in.get()));
  EXPECT_EQ(rest_of(in.get()), "\nnext");
}
