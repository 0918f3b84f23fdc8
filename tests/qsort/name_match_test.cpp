#include "name_match.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ranklist::qsort {
namespace {

TEST(QsortNameMatch, ExactNameElseTheSameLettersInAnyCaseFirstInByteOrderNothingCut) {
  struct Case {
    const char* wanted;
    std::vector<std::string> entries;
    const char* match;  // nullptr: none
  };
  const Case cases[] = {
      {"USERTEMP.PRN", {"usertemp.prn"}, "usertemp.prn"},
      {"USERTEMP.PRN", {"Usertemp.Prn", "USERFILE.DAT"}, "Usertemp.Prn"},
      // The exact name wins over entries before it in byte order.
      {"usertemp.prn", {"USERTEMP.PRN", "usertemp.prn", "Usertemp.prn"}, "usertemp.prn"},
      // Among several in other letters, the first in byte order, wherever it is listed.
      {"UserTemp.prn", {"usertemp.prn", "USERTEMP.PRN", "Usertemp.prn"}, "USERTEMP.PRN"},
      // Nothing cut or extended, and only a-z fold.
      {"USERTEMP.PRN", {"usertemp.prnold", "usertemp.pr", "usertemp", ".usertemp.prn"}, nullptr},
      {"\x84X", {"\x8EX", "\x84x"}, "\x84x"},
      {"A@", {"a`"}, nullptr},
      {"[Z]", {"{z}", "[z]"}, "[z]"},
      {"F", {}, nullptr},
  };
  for (const Case& c : cases) {
    const std::string* match = matchingEntry(c.wanted, c.entries);
    if (c.match == nullptr) {
      EXPECT_EQ(match, nullptr) << c.wanted << " matched " << *match;
    } else {
      ASSERT_NE(match, nullptr) << c.wanted;
      EXPECT_EQ(*match, c.match) << c.wanted;
    }
  }
}

}  // namespace
}  // namespace ranklist::qsort
