/*
 * Feeds parseKey texts of the form /column:length, with an optional + or - before the column, and
 * checks the Key it fills. Columns are written from 1 and stored from 0; only - means descending.
 */
#include "sort_key.h"

#include <gtest/gtest.h>

#include <string_view>

namespace ranklist::qsort {
namespace {

constexpr Direction kUp = Direction::kAscending;
constexpr Direction kDown = Direction::kDescending;

TEST(QsortSortKey, ParsesGoodKeys) {
  struct Case {
    std::string_view text;
    Key want;
  };
  const Case cases[] = {
      {"/1:5", {0, 5, kUp}},
      {"/+1:5", {0, 5, kUp}},
      {"/-16:5", {15, 5, kDown}},
      {"/-30:5", {29, 5, kDown}},
      {"/007:010", {6, 10, kUp}},
      {"/4294967295:1", {4294967294u, 1, kUp}},
      {"/1:4294967295", {0, 4294967295u, kUp}},
  };
  for (const Case& c : cases) {
    Key key;
    EXPECT_TRUE(parseKey(c.text, key)) << c.text;
    EXPECT_EQ(key, c.want) << c.text;
  }
}

TEST(QsortSortKey, RefusesBadKeysAndLeavesTheKeyAlone) {
  // "/2:4294967295" fails although each number fits 32 bits: 1 + 4294967295 is one too many, while
  // "/1:4294967295" just fits. 18446744073709551617 is 2^64 + 1, which would wrap to 1 in 64 bits.
  const std::string_view cases[] = {
      "",
      "/",
      "1:5",
      "-1:5",
      "\\1:5",
      "/1",
      "/1:",
      "/:5",
      "/:",
      "/0:5",
      "/1:0",
      "/-0:5",
      "/x",
      "/a:5",
      "/1:b",
      "/--1:5",
      "/+-1:5",
      "/ 1:5",
      "/1 :5",
      "/1: 5",
      "/1:5 ",
      "/1:+5",
      "/1:-5",
      "/1:5:2",
      "/1,5",
      "/1.5:2",
      "/0x1:5",
      "/1:5x",
      "//1:5",
      "/1:5/",
      "/4294967296:1",
      "/2:4294967295",
      "/99999999999999999999:1",
      "/1:18446744073709551617",
  };
  for (std::string_view text : cases) {
    // Starts from values unlike a default Key, so a partial write shows.
    Key key{7, 3, kDown};
    EXPECT_FALSE(parseKey(text, key)) << text;
    EXPECT_EQ(key, (Key{7, 3, kDown})) << text;
  }
}

}  // namespace
}  // namespace ranklist::qsort
