#include "parallel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstddef>
#include <stdexcept>
#include <vector>

namespace ranklist::qsort {
namespace {

// Adds 1 to hits[i] for every i of every part; each part checks its range first.
void countEach(std::vector<std::atomic<int>>& hits, std::size_t parts) {
  forEachPart(hits.size(), parts, [&](std::size_t part, std::size_t first, std::size_t last) {
    EXPECT_EQ(first, hits.size() * part / parts);
    EXPECT_EQ(last, hits.size() * (part + 1) / parts);
    for (std::size_t i = first; i < last; ++i) ++hits[i];
  });
}

TEST(QsortParallel, EveryItemOnceWhateverThePartsAndAlsoFromInsideAPart) {
  for (std::size_t parts = 1; parts <= 9; ++parts) {
    std::vector<std::atomic<int>> hits(1000);
    countEach(hits, parts);
    countEach(hits, parts);  // the pool again, now started
    for (const std::atomic<int>& hit : hits) ASSERT_EQ(hit.load(), 2) << parts << " parts";
  }
  // A part that cuts its own work again runs those parts itself instead of waiting forever.
  std::vector<std::vector<std::atomic<int>>> inner(4);
  for (auto& hits : inner) hits = std::vector<std::atomic<int>>(100);
  forEachPart(inner.size(), inner.size(),
              [&](std::size_t part, std::size_t, std::size_t) { countEach(inner[part], 3); });
  for (const auto& hits : inner) {
    for (const std::atomic<int>& hit : hits) ASSERT_EQ(hit.load(), 1);
  }
}

TEST(QsortParallel, AThrowingPartIsRethrownAfterAllPartsRan) {
  std::atomic<int> ran = 0;
  EXPECT_THROW(forEachPart(8, 8,
                           [&](std::size_t part, std::size_t, std::size_t) {
                             ++ran;
                             if (part == 5) throw std::runtime_error("part 5");
                           }),
               std::runtime_error);
  EXPECT_EQ(ran.load(), 8);
  // The pool still serves after the failure.
  std::vector<std::atomic<int>> hits(64);
  countEach(hits, 8);
  for (const std::atomic<int>& hit : hits) ASSERT_EQ(hit.load(), 1);
}

}  // namespace
}  // namespace ranklist::qsort
