/*
 * Checks that gatherLines hands its sink the same bytes as emitLines for the same lines and order,
 * whatever the thread count and buffer limits, and that an exception from the sink ends the output
 * and reaches the caller. Both tests build their input with sample().
 */
#include "sorted_output.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "line_table.h"

namespace ranklist::qsort {
namespace {

struct Sample {
  std::string data;
  LineTable lines;
  std::vector<std::uint32_t> order;
};

// Lines of 0 to 299 bytes in a shuffled order, and a tail.
Sample sample() {
  Sample s;
  std::mt19937 random(7);
  for (int i = 0; i < 5000; ++i) {
    s.data += std::string(random() % 300, static_cast<char>('a' + i % 26)) + "\r\n";
  }
  s.data += "\x1Atail";
  s.lines = splitLines(s.data);
  // Starts as the identity, so the shuffle yields each line index exactly once.
  for (std::uint32_t i = 0; i < s.lines.count(); ++i) s.order.push_back(i);
  std::shuffle(s.order.begin(), s.order.end(), random);
  return s;
}

std::string emitted(const Sample& s) {
  std::string out;
  emitLines(s.data, s.lines, s.order,
            [&](const char* bytes, std::size_t size) { out.append(bytes, size); });
  return out;
}

TEST(QsortSortedOutput, GathersTheSameBytesAsEmitLines) {
  const Sample s = sample();
  const std::string want = emitted(s);
  // Small buffers: many chunks, and lines over 100 bytes go out uncopied.
  const GatherLimits small{1000, 100};
  for (unsigned threads : {1u, 2u, 5u}) {
    for (const GatherLimits& limits : {GatherLimits{}, small}) {
      std::string out;
      std::size_t largest = 0;
      gatherLines(
          s.data, s.lines, s.order, threads,
          [&](const char* bytes, std::size_t size) {
            // Appends without a lock, so this relies on sink calls coming one at a time and in
            // output order.
            out.append(bytes, size);
            largest = std::max(largest, size);
          },
          limits);
      EXPECT_EQ(out, want) << threads;
      // The longest line is 299 bytes plus CR LF, so even one sent uncopied stays within 1000.
      if (limits.chunkBytes == small.chunkBytes) {
        EXPECT_LE(largest, small.chunkBytes) << threads;
      }
    }
  }
}

TEST(QsortSortedOutput, StopsAtAFailingSinkAndRethrows) {
  const Sample s = sample();
  for (unsigned threads : {1u, 4u}) {
    std::size_t calls = 0;
    EXPECT_THROW(gatherLines(
                     s.data, s.lines, s.order, threads,
                     [&](const char*, std::size_t) {
                       if (++calls == 3) throw std::runtime_error("disk full");
                     },
                     GatherLimits{1000, 100}),
                 std::runtime_error);
    // No call may follow the one that threw, even with other threads still gathering chunks.
    EXPECT_EQ(calls, 3u);
  }
}

}  // namespace
}  // namespace ranklist::qsort
