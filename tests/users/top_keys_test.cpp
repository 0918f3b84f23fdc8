#include "users/top_keys.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace ranklist::users {
namespace {

std::vector<std::string> keptKeys(const TopKeys& top) {
  std::vector<std::string> keys;
  for (std::size_t k = 0; k < top.size(); ++k) keys.emplace_back(top.key(k));
  return keys;
}

// Against a plain restatement: every key cut, sorted greatest first as unsigned bytes, the
// first twenty. Lines of random lengths (some ending inside the key or before it), bytes
// from the whole range and few distinct values, so ties and short keys are common.
TEST(TopKeys, KeepsTheTwentyGreatestKeysAsTheSorterOrdersThem) {
  std::mt19937 random(27);
  const std::string alphabet = std::string(" 09", 3) + std::string("\0\x80\xff", 3);
  for (int round = 0; round < 200; ++round) {
    SCOPED_TRACE(round);
    TopKeys top(kUploadsKeyColumn);
    std::vector<std::string> all;
    const int lines = static_cast<int>(random() % 60);
    for (int i = 0; i < lines; ++i) {
      std::string line(random() % 24, ' ');
      for (char& byte : line) byte = alphabet[random() % alphabet.size()];
      top.add(line + "\r\n");
      all.emplace_back(workLineKey(line, kUploadsKeyColumn));
    }
    std::sort(all.begin(), all.end(), [](const std::string& a, const std::string& b) {
      return std::string_view(a) > std::string_view(b);
    });
    all.resize(std::min<std::size_t>(all.size(), kTopKeysKept));
    EXPECT_EQ(keptKeys(top), all);
  }
}

TEST(TopKeys, ALineEndingBeforeTheKeyHasTheLeastKey) {
  ScanTops tops;
  tops.add("  123          45\r\n");
  tops.add("");
  const TopKeys& uploads = *tops.forColumn(kUploadsKeyColumn);
  EXPECT_EQ(keptKeys(uploads), (std::vector<std::string>{"45", ""}));
  EXPECT_EQ(keptKeys(*tops.forColumn(kCallsKeyColumn)), (std::vector<std::string>{"  123", ""}));
  EXPECT_EQ(tops.forColumn(2), nullptr);
}

}  // namespace
}  // namespace ranklist::users
