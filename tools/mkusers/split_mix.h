#pragma once

// A small fixed pseudo-random generator (splitmix64). Its output is defined by the code
// below alone, unlike the standard library's distributions, so a seed gives the same
// numbers with every compiler and library.

#include <algorithm>
#include <cstdint>

namespace ranklist::mkusers {

// The splitmix64 output function: a bijection on 64-bit values that spreads every input bit
// over the whole result. Used to derive independent streams from a seed and an index.
constexpr std::uint64_t mix64(std::uint64_t x) {
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
  return x ^ (x >> 31);
}

// One stream of pseudo-random numbers.
class SplitMix64 {
 public:
  explicit SplitMix64(std::uint64_t state) : state_(state) {}

  // The next 64 random bits.
  std::uint64_t next() {
    state_ += 0x9E3779B97F4A7C15ull;
    return mix64(state_);
  }

  // A number in [0, bound); `bound` > 0. Scales the top 32 bits instead of dividing, which
  // is faster; the bias, below bound / 2^32, is nothing for the small bounds used here.
  std::uint32_t below(std::uint32_t bound) {
    return static_cast<std::uint32_t>(((next() >> 32) * bound) >> 32);
  }

  // A number in [lo, hi], skewed toward `lo`: the smaller of two even draws.
  std::uint32_t lowSkewed(std::uint32_t lo, std::uint32_t hi) {
    const std::uint32_t span = hi - lo + 1;
    return lo + std::min(below(span), below(span));
  }

 private:
  std::uint64_t state_;
};

}  // namespace ranklist::mkusers
