/*
 * Runs tables of argument lists through parseCommandLine and compares the outcome. Accepted lists
 * must give an empty error, the file name and the keys in the order typed; refused lists are
 * checked by their exact error text alone. File and keys may come in either order, so the parser
 * has to tell them apart by shape.
 */
#include "command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace ranklist::qsort {
namespace {

constexpr Direction kUp = Direction::kAscending;
constexpr Direction kDown = Direction::kDescending;

TEST(QsortCommandLine, TakesOneFileAndKeysInOrder) {
  struct Case {
    std::vector<std::string_view> args;
    std::string file;
    std::vector<Key> keys;
  };
  // A key's position counts from 1 on the command line but from 0 in Key: "/-16:5" becomes {15, 5,
  // kDown}. A plus sign or no sign means ascending.
  const Case cases[] = {
      {{"USERTEMP.PRN", "/-1:5"}, "USERTEMP.PRN", {{0, 5, kDown}}},
      {{"F", "/-16:5", "/+1:2", "/3:1"}, "F", {{15, 5, kDown}, {0, 2, kUp}, {2, 1, kUp}}},
      {{"/1:2", "F"}, "F", {{0, 2, kUp}}},
      {{"/bbs/USERTEMP.PRN", "/1:5"}, "/bbs/USERTEMP.PRN", {{0, 5, kUp}}},
      // Not shaped like a key, so it can only be the file name.
      {{"/x", "/1:5"}, "/x", {{0, 5, kUp}}},
  };
  for (const Case& c : cases) {
    const CommandLine line = parseCommandLine(c.args);
    EXPECT_EQ(line.error, "") << c.file;
    EXPECT_EQ(line.file, c.file);
    EXPECT_EQ(line.keys, c.keys) << c.file;
  }
}

TEST(QsortCommandLine, ReportsBadArguments) {
  struct Case {
    std::vector<std::string_view> args;
    std::string error;
  };
  // Without its slash "-1:5" counts as a second file name, while "/x" after F is a bad key because
  // the file is already given.
  const Case cases[] = {
      {{}, "no file name"},
      {{"/-1:5"}, "no file name"},
      {{"F"}, "no sort key"},
      {{"F", "G", "/1:5"}, "more than one file name ('F' and 'G')"},
      {{"F", "/1:5", "G"}, "more than one file name ('F' and 'G')"},
      {{"F", "/x"}, "bad key '/x'"},
      {{"F", "/1:5", "/0:5"}, "bad key '/0:5'"},
      {{"F", "/1:0"}, "bad key '/1:0'"},
      {{"F", "/1:99999999999"}, "bad key '/1:99999999999'"},
      {{"/0:5", "F"}, "bad key '/0:5'"},
      {{"F", "/"}, "bad key '/'"},
      {{"F", "-1:5"}, "more than one file name ('F' and '-1:5')"},
      {{"F", ""}, "empty argument"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parseCommandLine(c.args).error, c.error);
  }
}

}  // namespace
}  // namespace ranklist::qsort
