#include "line_table.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace ranklist::qsort {
namespace {

using namespace std::string_view_literals;

TEST(QsortLineTable, SplitsAtCrLfAndKeepsTheTail) {
  struct Case {
    std::string_view data;
    std::vector<std::uint64_t> starts;  // the last one is where the tail begins
  };
  const Case cases[] = {
      {"", {0}},
      {"A\r\nBC\r\n", {0, 3, 7}},
      {"\r\n\r\n", {0, 2, 4}},
      // Lone LF and lone CR are part of the line, also at its start.
      {"A\nB\r\n", {0, 5}},
      {"A\rB\r\nC\r\n", {0, 5, 8}},
      {"\nA\r\n", {0, 4}},
      {"A\r\r\nB\r\n", {0, 4, 7}},
      // A final line without CR LF stays in the tail.
      {"A\r\nB", {0, 3}},
      {"A\r\nB\r", {0, 3}},
      {"A\r\nB\n", {0, 3}},
      {"AB", {0}},
      // An end-of-file mark at a line start ends the lines; inside a line it is text.
      {"A\r\n\x1A", {0, 3}},
      {"A\r\n\x1A"
       "B\r\nC\r\n",
       {0, 3}},
      {"\x1A"
       "A\r\n",
       {0}},
      {"A\x1A\r\n\x1A\r\n", {0, 4}},
      {"A\r\n\r\x1A\r\n", {0, 3, 7}},
  };
  for (const Case& c : cases) {
    EXPECT_THAT(splitLines(c.data).starts, testing::ElementsAreArray(c.starts))
        << testing::PrintToString(std::string(c.data));
  }
}

TEST(QsortLineTable, ThreadsCutLargeDataTheSameWay) {
  // Enough data for several parts, with the awkward bytes near every possible part boundary
  // and an end-of-file mark at a line start late in the data.
  const std::string_view pieces[] = {"ABC\r\n", "\r\n",   "x\ry\r\n",
                                     "\n\r\n",  "\r\r\n", "z\x1A\r\n"};
  std::string data;
  std::size_t lineCount = 0;
  for (std::size_t i = 0; data.size() < (std::size_t{20} << 20); ++i, ++lineCount) {
    data += pieces[i % std::size(pieces)];
  }
  data +=
      "\x1A"
      "after\r\nmore\r\n";
  const LineTable one = splitLines(data, 1);
  EXPECT_EQ(one.count(), lineCount);
  EXPECT_EQ(one.tailStart(), data.rfind('\x1A'));
  EXPECT_EQ(splitLines(data, 4).starts, one.starts);
  EXPECT_EQ(splitLines(data, 7).starts, one.starts);
}

TEST(QsortLineTable, CountsLineEndsAsDenseAsTheyCome) {
  // Empty lines only, a line end every two bytes: the densest data the counting meets, over
  // more than one part, then a line with text and a tail.
  std::string data;
  for (std::size_t i = 0; i < (std::size_t{5} << 20) / 2; ++i) data += "\r\n";
  const std::size_t empties = data.size() / 2;
  data += "A\r\nB";
  for (const unsigned threads : {1u, 3u}) {
    const LineTable lines = splitLines(data, threads);
    ASSERT_EQ(lines.count(), empties + 1) << threads;
    EXPECT_EQ(lines.starts[empties], data.size() - 4);
    EXPECT_EQ(lines.tailStart(), data.size() - 1);
  }
}

TEST(QsortLineTable, TextLengthLeavesOutTheCrLf) {
  const LineTable lines = splitLines("ABC\r\n\r\nA\rB\r\n"sv);
  ASSERT_EQ(lines.count(), 3u);
  EXPECT_EQ(lines.textLength(0), 3u);
  EXPECT_EQ(lines.textLength(1), 0u);
  EXPECT_EQ(lines.textLength(2), 3u);
}

TEST(QsortLineTable, EmitsLinesInOrderThenTheTailJoiningNeighbours) {
  const std::string_view data = "A\r\nB\r\nC\r\nD\r\n\x1AZ"sv;
  const LineTable lines = splitLines(data);
  const std::vector<std::uint32_t> order = {2, 3, 0, 1};
  std::vector<std::string> pieces;
  emitLines(data, lines, order,
            [&](const char* bytes, std::size_t size) { pieces.emplace_back(bytes, size); });
  EXPECT_EQ(pieces, (std::vector<std::string>{"C\r\nD\r\n", "A\r\nB\r\n", "\x1AZ"}));
}

}  // namespace
}  // namespace ranklist::qsort
