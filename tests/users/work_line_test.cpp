#include "users/work_line.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "users/record_builder.h"

namespace ranklist::users {
namespace {

using testing::userRecord;

TEST(AppendWorkLine, ControlBytesInTheNameMoveOnlyTheBlanksAfterIt) {
  struct Case {
    const char* what;
    std::string name;    // all 31 bytes
    std::string blanks;  // after the name, by the print-zone rule
  };
  // The name starts at counter 42 (three zones). Each case's counter after
  // the name is worked out in its comment; the blanks are 14 - (counter mod 14).
  const std::vector<Case> cases = {
      // 42 + 31 = 73; 73 mod 14 = 3
      {"ordinary", "Jane Doe" + std::string(23, ' '), "           "},
      // bytes 128-255 count like letters: 73
      {"high bytes", std::string(31, '\xdb'), "           "},
      // ESC not counted, CR back to 0: D E F + 18 blanks = 21; 21 mod 14 = 7
      {"escape and carriage return", std::string("AB\x1b[31mC\rDE\aF") + std::string(18, ' '),
       "       "},
      // three bytes below 32 uncounted: 42 + 28 = 70, a zone start, so a full zone
      {"three uncounted", std::string("\x01\x02\x03") + std::string(28, 'x'), "              "},
      // NUL padding is not counted: 42 + 5 = 47; 47 mod 14 = 5
      {"NUL padding", "Bobby" + std::string(26, '\0'), "         "},
      // CR last: 0, a full zone
      {"carriage return last", std::string(30, 'y') + "\r", "              "},
      // LF and TAB leave the counter: 42 + 29 = 71; 71 mod 14 = 1
      {"line feed and tab", "a\nb\tc" + std::string(26, 'z'), "             "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UserRecord record;
    const std::string bytes = userRecord(c.name, 7, -1, 12345, "\x1b[0m extra\r\n");
    std::copy(bytes.begin(), bytes.end(), record.bytes.begin());
    std::string line = "kept ";  // appended to, not replaced
    appendWorkLine(line, record);
    const std::string want = "kept     7             -1         12345        " + c.name + c.blanks +
                             "\x1b[0m extra\r\n            \r\n";
    EXPECT_EQ(line, want);
  }
}

}  // namespace
}  // namespace ranklist::users
