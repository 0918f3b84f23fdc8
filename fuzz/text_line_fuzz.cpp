// The text-line reader over arbitrary file bytes, delivered in pieces of a
// size the input chooses, against a plain restatement of the rule read over
// the whole buffer at once. Also checks: no line over kMaxTextLine bytes, no
// NUL or end-of-file mark in a line, a CR inside a line only right after a
// LF, and the reading always ends.
//
// Input: [piece size] [bytes...]. For one input in 64 (by a hash of its
// bytes) the bytes are repeated to just past kMaxTextLine, so that lines at
// and over the length limit are reachable from small inputs; a hash rather
// than a marker byte keeps these slow inputs to a small share of the runs.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "platform/text_line.h"

namespace {

using ranklist::FailureCode;
using ranklist::Location;
using ranklist::RunFailure;
using ranklist::platform::kMaxTextLine;

constexpr std::size_t kRepeatedBytes = kMaxTextLine + 64;
constexpr Location kHere{2, 2};

struct Reading {
  std::vector<std::string> lines;
  FailureCode end = FailureCode::kInputPastEndOfFile;
};

// The rule over the whole file: the text ends at the first byte 26; CR ends
// a line (and takes a LF after it along) unless it follows a LF; NULs drop.
FUZZ_UNTRACED Reading expectedReading(const std::string& file) {
  Reading reading;
  const std::size_t end = std::min(file.find('\x1a'), file.size());
  std::size_t at = 0;
  while (at < end) {
    std::string line;
    bool afterLineFeed = false;
    bool ended = false;
    while (at < end && !ended) {
      char c = file[at++];
      if (c == '\r' && !afterLineFeed) {
        if (at < end && file[at] == '\n') ++at;
        ended = true;
      } else if (c != '\0') {
        if (line.size() == kMaxTextLine) {
          reading.end = FailureCode::kOutOfStringSpace;
          return reading;
        }
        line.push_back(c);
        afterLineFeed = c == '\n';
      }
    }
    reading.lines.push_back(std::move(line));
  }
  return reading;
}

// FNV-1a.
FUZZ_UNTRACED std::uint32_t inputHash(const std::uint8_t* data, std::size_t size) {
  std::uint32_t hash = 2166136261u;
  for (std::size_t i = 0; i < size; ++i) hash = (hash ^ data[i]) * 16777619u;
  return hash;
}

FUZZ_UNTRACED void checkLine(const std::string& line) {
  FUZZ_CHECK(line.size() <= kMaxTextLine);
  for (std::size_t i = 0; i < line.size(); ++i) {
    FUZZ_CHECK(line[i] != '\0' && line[i] != '\x1a');
    if (line[i] == '\r') FUZZ_CHECK(i > 0 && line[i - 1] == '\n');
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ranklist::fuzz::InputReader input(data, size);
  const std::uint8_t pieceByte = input.byte();
  const std::size_t piece = pieceByte == 0 ? std::size_t{1} << 20 : pieceByte;
  const bool repeated = inputHash(data, size) % 64 == 0;
  const std::string_view body = input.rest();
  std::string file(body);
  while (repeated && !body.empty() && file.size() < kRepeatedBytes) file += body;

  const Reading expected = expectedReading(file);
  ranklist::platform::TextLineReader reader(
      std::make_unique<ranklist::platform::MemorySource>(file, piece));
  std::optional<FailureCode> end;
  std::size_t count = 0;
  // Each line but the last takes at least one byte, so this bound is never met.
  while (!end && count <= file.size() + 1) {
    try {
      std::string line = reader.readLine(kHere);
      checkLine(line);
      FUZZ_CHECK(count < expected.lines.size() && line == expected.lines[count]);
      ++count;
    } catch (const RunFailure& failure) {
      FUZZ_CHECK(failure.location() == kHere);
      end = failure.code();
    }
  }
  FUZZ_CHECK(end.has_value() && *end == expected.end);
  FUZZ_CHECK(count == expected.lines.size());
  if (*end == FailureCode::kInputPastEndOfFile) {
    FUZZ_CHECK(reader.endReached());
    // The end, once reached, stays reached.
    try {
      reader.readLine(kHere);
      FUZZ_CHECK(!"a line was read after the end");
    } catch (const RunFailure& failure) {
      FUZZ_CHECK(failure.code() == FailureCode::kInputPastEndOfFile);
    }
  }
  return 0;
}
