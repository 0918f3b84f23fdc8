#pragma once
// What the fuzz targets share: a check that ends the process with a message
// when an invariant breaks, so libFuzzer keeps the input as a finding, and a
// reader that takes the input apart field by field.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace ranklist::fuzz {

[[noreturn]] inline void broken(const char* what, const char* file, int line) {
  std::fprintf(stderr, "invariant broken at %s:%d: %s\n", file, line, what);
  std::abort();
}

// For a target's own restatement of a rule and its checks: left without
// coverage hooks, so that their branches add no features that would steer
// the fuzzer through the target instead of the code under test.
#define FUZZ_UNTRACED __attribute__((no_sanitize("coverage")))

#define FUZZ_CHECK(condition) \
  ((condition) ? (void)0 : ::ranklist::fuzz::broken(#condition, __FILE__, __LINE__))

// Takes bytes from the front of the input; past its end every field reads 0.
class InputReader {
 public:
  InputReader(const std::uint8_t* data, std::size_t size)
      : rest_(reinterpret_cast<const char*>(data), size) {}

  bool empty() const { return rest_.empty(); }
  std::uint8_t byte() {
    if (rest_.empty()) return 0;
    auto value = static_cast<std::uint8_t>(rest_.front());
    rest_.remove_prefix(1);
    return value;
  }
  std::string_view bytes(std::size_t count) {
    std::string_view piece = rest_.substr(0, std::min(count, rest_.size()));
    rest_.remove_prefix(piece.size());
    return piece;
  }
  std::string_view rest() {
    std::string_view all = rest_;
    rest_ = {};
    return all;
  }

 private:
  std::string_view rest_;
};

}  // namespace ranklist::fuzz
