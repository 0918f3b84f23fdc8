/*
 * Runs small texts with known results through sortedText, once without a thread count and once
 * with 4, and compares the whole output. A last test splits 200000 random lines with splitLines
 * and compares the line indices from sortLines with those of a plain std::stable_sort. A Key here
 * is column from 0, length and direction.
 */
#include "sort_core.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace ranklist::qsort {
namespace {

using namespace std::string_literals;

constexpr Direction kUp = Direction::kAscending;
constexpr Direction kDown = Direction::kDescending;

struct Case {
  const char* name;
  std::string input;
  std::vector<Key> keys;
  std::string want;
};

// Both calls must give the same text, so the result cannot depend on how the work is divided;
// "(threads)" in a failure marks the second call.
void expectSorted(const Case& c) {
  EXPECT_EQ(sortedText(c.input, c.keys), c.want) << c.name;
  EXPECT_EQ(sortedText(c.input, c.keys, 4), c.want) << c.name << " (threads)";
}

TEST(QsortSortCore, OrdersOnOneKey) {
  // The s suffix keeps literals that hold \x00 whole; without it the string would end at the first
  // zero byte. In "blank below digits" the second byte decides: '1' in " 10" ranks above the blank
  // in "  9".
  const Case cases[] = {
      {"smallest first", "30\r\n10\r\n20\r\n", {{0, 2, kUp}}, "10\r\n20\r\n30\r\n"},
      {"greatest first", "30\r\n10\r\n20\r\n", {{0, 2, kDown}}, "30\r\n20\r\n10\r\n"},
      {"key inside the line", "a2z\r\nb1y\r\nc3x\r\n", {{1, 1, kUp}}, "b1y\r\na2z\r\nc3x\r\n"},
      {"blank below digits", "  9\r\n 10\r\n100\r\n", {{0, 3, kDown}}, "100\r\n 10\r\n  9\r\n"},
      {"bytes above 127 above ASCII",
       "\xFF\r\n\x80\r\n~\r\n\x00\r\n"s,
       {{0, 1, kUp}},
       "\x00\r\n~\r\n\x80\r\n\xFF\r\n"s},
      {"end-of-file byte inside a line", "AB\r\nA\x1A\r\n", {{1, 1, kUp}}, "A\x1A\r\nAB\r\n"},
  };
  for (const Case& c : cases) expectSorted(c);
}

TEST(QsortSortCore, EqualKeysKeepTheirOrderBothWays) {
  const std::string input = "1a\r\n2a\r\n1b\r\n2b\r\n1c\r\n";
  // Descending is not the ascending result reversed: ties stay in input order, so "down" gives 2a
  // 2b and then 1a 1b 1c. The key {5, 3} starts past these two-byte lines, so all keys are equal.
  const Case cases[] = {
      {"up", input, {{0, 1, kUp}}, "1a\r\n1b\r\n1c\r\n2a\r\n2b\r\n"},
      {"down", input, {{0, 1, kDown}}, "2a\r\n2b\r\n1a\r\n1b\r\n1c\r\n"},
      {"all equal", input, {{5, 3, kDown}}, input},
  };
  for (const Case& c : cases) expectSorted(c);
}

TEST(QsortSortCore, LaterKeysBreakTies) {
  const std::string input = "1x3\r\n2y1\r\n1y2\r\n1x1\r\n2x2\r\n";
  // In "same column twice" the second key ties on its first byte within each group, so its second
  // byte decides: 1y2 comes before 1x3 and 1x1, which tie and keep their input order.
  const Case cases[] = {
      {"first decides", input, {{0, 1, kDown}, {2, 1, kUp}}, "2y1\r\n2x2\r\n1x1\r\n1y2\r\n1x3\r\n"},
      {"three keys",
       input,
       {{0, 1, kUp}, {1, 1, kDown}, {2, 1, kDown}},
       "1y2\r\n1x3\r\n1x1\r\n2y1\r\n2x2\r\n"},
      {"same column twice",
       input,
       {{0, 1, kUp}, {0, 2, kDown}},
       "1y2\r\n1x3\r\n1x1\r\n2y1\r\n2x2\r\n"},
  };
  for (const Case& c : cases) expectSorted(c);
}

TEST(QsortSortCore, ShortLinesSortBelowEveryByte) {
  const std::string input = "AB\r\nA\r\n\r\nA\x00\r\nAA\r\n"s;
  // A missing byte ranks below even \x00, so "A" comes before "A\x00" going up and after it going
  // down.
  const Case cases[] = {
      {"up", input, {{0, 2, kUp}}, "\r\nA\r\nA\x00\r\nAA\r\nAB\r\n"s},
      {"down", input, {{0, 2, kDown}}, "AB\r\nAA\r\nA\x00\r\nA\r\n\r\n"s},
      {"key past every line", input, {{9, 4, kDown}}, input},
      // The CR LF is not part of the key: a line of "A" does not compare as "A\r".
      {"not the line end", "A\r\r\nA\r\n", {{1, 1, kUp}}, "A\r\nA\r\r\n"},
  };
  for (const Case& c : cases) expectSorted(c);
}

TEST(QsortSortCore, KeepsTheTailAndEveryByteOfTheLines) {
  // A 0x1A at the start of a line begins the tail, which is kept unsorted. The literals are split
  // after \x1A because a hex escape takes every hex digit that follows.
  const Case cases[] = {
      {"end-of-file mark and after",
       "2\r\n1\r\n\x1A"
       "0\r\njunk",
       {{0, 1, kUp}},
       "1\r\n2\r\n\x1A"
       "0\r\njunk"},
      {"end-of-file mark first",
       "\x1A"
       "2\r\n1\r\n",
       {{0, 1, kUp}},
       "\x1A"
       "2\r\n1\r\n"},
      {"final line without CR LF stays last", "B\r\nC\r\nA", {{0, 1, kUp}}, "B\r\nC\r\nA"},
      {"lone CR and LF inside lines", "2\n\r\n1\r9\r\n", {{0, 1, kUp}}, "1\r9\r\n2\n\r\n"},
      {"empty file", "", {{0, 1, kUp}}, ""},
      {"one line", "X\r\n", {{0, 1, kDown}}, "X\r\n"},
  };
  for (const Case& c : cases) expectSorted(c);
}

// The order an independent, comparison-based sort gives: a key is the clipped substring,
// and a proper prefix sorts first.
std::vector<std::uint32_t> referenceOrder(const std::vector<std::string>& texts,
                                          const std::vector<Key>& keys) {
  using Bytes = std::basic_string_view<unsigned char>;
  // Clamping the column first keeps the subtraction from wrapping: column 9 in a 5-byte line gives
  // from = 5 and an empty key. Unsigned bytes put 0x80 above 0x7F.
  auto keyBytes = [](const std::string& text, const Key& key) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const std::size_t from = std::min<std::size_t>(key.column, text.size());
    return Bytes(bytes + from, std::min<std::size_t>(key.length, text.size() - from));
  };
  std::vector<std::uint32_t> order(texts.size());
  std::iota(order.begin(), order.end(), 0u);
  std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
    for (const Key& key : keys) {
      const int cmp = keyBytes(texts[a], key).compare(keyBytes(texts[b], key));
      if (cmp != 0) return key.direction == kUp ? cmp < 0 : cmp > 0;
    }
    // Lines equal on every key count as equivalent, so the stable sort leaves them in input order,
    // as sortLines must.
    return false;
  });
  return order;
}

TEST(QsortSortCore, MatchesAComparisonSortOnManyRandomLines) {
  // Few byte values and short lines give many ties and many keys past the end of a line;
  // enough lines to split the work among threads, and keys wide enough to need several
  // packed words.
  const std::string alphabet = "\x00\x01\x1A 09AZaz\x7F\x80\xA0\xC0\xFE\xFF"s;
  std::mt19937 random(12345);
  std::vector<std::string> texts(200000);
  std::string data;
  for (std::string& text : texts) {
    text.resize(random() % 14);
    for (char& byte : text) byte = alphabet[random() % alphabet.size()];
    // A line starting with 0x1A would begin the tail, and the table would then hold fewer lines
    // than texts.
    if (!text.empty() && text[0] == '\x1A') text[0] = 'A';
    data += text + "\r\n";
  }
  const std::vector<std::vector<Key>> keySets = {
      {{0, 5, kDown}}, {{2, 3, kUp}, {0, 2, kDown}},  {{1, 4, kDown}, {7, 6, kUp}, {0, 1, kUp}},
      {{0, 13, kUp}},  {{3, 10, kDown}, {0, 3, kUp}},
  };
  const LineTable lines = splitLines(data);
  // The orders are comparable only if index i means the same line in both, so a wrong count stops
  // the test here.
  ASSERT_EQ(lines.count(), texts.size());
  for (const std::vector<Key>& keys : keySets) {
    const std::vector<std::uint32_t> want = referenceOrder(texts, keys);
    EXPECT_THAT(sortLines(data, lines, keys, 1), testing::ElementsAreArray(want));
    EXPECT_THAT(sortLines(data, lines, keys, 4), testing::ElementsAreArray(want));
  }
}

}  // namespace
}  // namespace ranklist::qsort
