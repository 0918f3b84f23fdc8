/*
 * Checks how TextLineReader cuts a byte stream into lines. A carriage return ends a line and takes
 * a directly following line feed with it, a line feed elsewhere is kept as text, NUL bytes are
 * dropped, and the byte 1A ends the input. Once the input is used up, readLine throws, which
 * readAll turns into a closing "<end>" entry.
 */
#include "platform/text_line.h"

#include <gtest/gtest.h>

#include "test_support.h"

namespace ranklist::platform {
namespace {

// Every line the reader gives, then "<end>" when the next call stops the run.
std::vector<std::string> readAll(const std::string& bytes, std::size_t chunk) {
  TextLineReader reader(std::make_unique<MemorySource>(bytes, chunk));
  std::vector<std::string> lines;
  // The limit of ten calls keeps a reader that never reports its end from looping forever; the
  // longest table case needs four.
  for (int i = 0; i < 10; ++i) {
    try {
      lines.push_back(reader.readLine(Location{}));
    } catch (const RunFailure& failure) {
      EXPECT_EQ(failure.code(), FailureCode::kInputPastEndOfFile);
      lines.push_back("<end>");
      break;
    }
  }
  return lines;
}

struct LineCase {
  std::string bytes;
  std::vector<std::string> lines;
};

TEST(TextLineReader, WorkedExamples) {
  const std::string lf = "\n", cr = "\r";
  // In AB\r\r\nC the first return ends AB, and the second, with its line feed, ends an empty line.
  // A return right after a line feed is text, so AB\n\rCD stays one line. The NUL case passes its
  // length because the string would otherwise stop at the NUL, and literals are split after \x1a
  // so that C and D are not read as hex digits.
  const std::vector<LineCase> cases = {
      {"AB\r\nCD\r\n", {"AB", "CD", "<end>"}},
      {"AB\rCD", {"AB", "CD", "<end>"}},
      {"AB\r\r\nC", {"AB", "", "C", "<end>"}},
      {"AB\nCD\r\n", {"AB\nCD", "<end>"}},
      {"AB\n\rCD\r\n", {"AB\n\rCD", "<end>"}},
      {std::string("A\0B\r\n", 5), {"AB", "<end>"}},
      {"AB\r\n\x1a"
       "CD\r\n",
       {"AB", "<end>"}},
      {"AB\x1a"
       "CD",
       {"AB", "<end>"}},
      {"", {"<end>"}},
      {"\r\n", {"", "<end>"}},
      {"A\rB\x1a", {"A", "B", "<end>"}},
      {"A\r\x1a\r\n", {"A", "<end>"}},
      {"line one\nline two\nline three\n", {"line one\nline two\nline three\n", "<end>"}},
      {"  padded \t\xe9\xff\r\n", {"  padded \t\xe9\xff", "<end>"}},
  };
  for (const LineCase& c : cases) {
    // The lines must not depend on the chunk size, even when a return and its line feed arrive
    // separately.
    for (std::size_t chunk : {std::size_t{1}, std::size_t{2}, std::size_t{4096}}) {
      EXPECT_EQ(readAll(c.bytes, chunk), c.lines)
          << "bytes: " << ::testing::PrintToString(c.bytes) << " chunk " << chunk;
    }
  }
}

TEST(TextLineReader, EndStaysReached) {
  TextLineReader reader(std::make_unique<MemorySource>("A", 1));
  EXPECT_EQ(reader.readLine(Location{}), "A");
  // The end is known as soon as the last line is returned, so a caller can test for it without a
  // failing read.
  EXPECT_TRUE(reader.endReached());
  for (int i = 0; i < 3; ++i) {
    EXPECT_RUN_FAILURE(reader.readLine(Location{}), FailureCode::kInputPastEndOfFile);
  }
}

TEST(TextLineReader, LongestLineIsWholeAndOneMoreIsRefused) {
  std::string longest(kMaxTextLine, 'x');
  EXPECT_EQ(readAll(longest + "\r\nB", 4096), (std::vector<std::string>{longest, "B", "<end>"}));
  // NULs do not count toward the length.
  EXPECT_EQ(readAll(longest + std::string(100, '\0'), 4096),
            (std::vector<std::string>{longest, "<end>"}));

  const std::string tooLong = longest + "y\r\n";
  // Read directly rather than through readAll, which accepts no failure code but the one for the
  // end of input.
  TextLineReader reader(std::make_unique<MemorySource>(tooLong, 4096));
  EXPECT_RUN_FAILURE(reader.readLine(Location{}), FailureCode::kOutOfStringSpace);
}

}  // namespace
}  // namespace ranklist::platform
