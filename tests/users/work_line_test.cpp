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
    std::string name;     // all 31 bytes of the record
    std::string written;  // as the line holds them
    std::string blanks;   // after the name, by the print-zone rule
  };
  // The name starts at counter 42 (three zones). Each case's counter after
  // the name is worked out in its comment; the blanks are 14 - (counter mod 14).
  // Line feed, carriage return and byte 26 are written as blanks and counted.
  const std::string crName = std::string("AB\x1b[31mC\rDE\aF") + std::string(18, ' ');
  const std::string lfName = "a\nb\tc" + std::string(26, 'z');
  const std::vector<Case> cases = {
      // 42 + 31 = 73; 73 mod 14 = 3
      {"ordinary", "Jane Doe" + std::string(23, ' '), "Jane Doe" + std::string(23, ' '),
       "           "},
      // bytes 128-255 count like letters: 73
      {"high bytes", std::string(31, '\xdb'), std::string(31, '\xdb'), "           "},
      // ESC and BEL not counted, CR a counted blank: 42 + 29 = 71; 71 mod 14 = 1
      {"escape and carriage return", crName,
       std::string("AB\x1b[31mC DE\aF") + std::string(18, ' '), "             "},
      // three bytes below 32 uncounted: 42 + 28 = 70, a zone start, so a full zone
      {"three uncounted", std::string("\x01\x02\x03") + std::string(28, 'x'),
       std::string("\x01\x02\x03") + std::string(28, 'x'), "              "},
      // NUL padding is not counted: 42 + 5 = 47; 47 mod 14 = 5
      {"NUL padding", "Bobby" + std::string(26, '\0'), "Bobby" + std::string(26, '\0'),
       "         "},
      // CR last: a counted blank, 73
      {"carriage return last", std::string(30, 'y') + "\r",
       std::string(31, 'y').replace(30, 1, " "), "           "},
      // LF a counted blank, TAB not counted: 42 + 30 = 72; 72 mod 14 = 2
      {"line feed and tab", lfName, "a b\tc" + std::string(26, 'z'), "            "},
      // the end-of-file mark a counted blank: 73
      {"end-of-file mark", "Eve\x1a" + std::string(27, ' '), "Eve " + std::string(27, ' '),
       "           "},
      // a forged line: CR LF and a count of the caller's choosing stay in this line
      {"forged line", "EVE\r\n99999 FORGED" + std::string(14, ' '),
       "EVE  99999 FORGED" + std::string(14, ' '), "           "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    UserRecord record;
    const std::string bytes = userRecord(c.name, 7, -1, 12345, "\x1b[0m extra\r\n\x1a");
    std::copy(bytes.begin(), bytes.end(), record.bytes.begin());
    std::string line = "kept ";  // appended to, not replaced
    appendWorkLine(line, record);
    const std::string want = "kept     7             -1         12345        " + c.written +
                             c.blanks + "\x1b[0m extra   " + std::string(11, ' ') + "\r\n";
    EXPECT_EQ(line, want);
  }
}

}  // namespace
}  // namespace ranklist::users
