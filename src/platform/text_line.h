#pragma once
// The one rule for reading a line of text from a file opened for reading.
//
// A carriage return ends a line (a line feed right after it is consumed with
// it), except a carriage return that directly follows a line feed, which is
// text. A line feed alone is text. NUL bytes are dropped. The file ends where
// its bytes end or at its first byte 26, whichever comes first; once the end
// is reached it stays reached. Reading a line at the end stops the run with
// "Input past end of file"; a line longer than kMaxTextLine stops it with
// "Out of string space".

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/failure.h"

namespace ranklist::platform {

// The longest line a text may hold, in bytes.
inline constexpr std::size_t kMaxTextLine = 32767;

// Where a TextLineReader gets its bytes: read() fills up to `size` bytes and
// returns how many; 0 means the bytes have ended. Throws RunFailure on a read
// error.
class ByteSource {
 public:
  virtual ~ByteSource() = default;
  virtual std::size_t read(char* buffer, std::size_t size, Location location) = 0;
};

// Bytes held in memory, handed out at most `piece` at a time, standing in for
// a file (tests, fuzzing, benchmarks). The bytes must outlive the source.
class MemorySource : public ByteSource {
 public:
  explicit MemorySource(std::string_view bytes, std::size_t piece = SIZE_MAX)
      : bytes_(bytes), piece_(piece) {}
  std::size_t read(char* buffer, std::size_t size, Location location) override;

 private:
  std::string_view bytes_;
  std::size_t piece_;
  std::size_t position_ = 0;
};

// Reads lines from one open file. Owns its read-ahead buffer and the
// end-reached state, which last as long as the file stays open.
class TextLineReader {
 public:
  explicit TextLineReader(std::unique_ptr<ByteSource> source);
  TextLineReader(const TextLineReader&) = delete;
  TextLineReader& operator=(const TextLineReader&) = delete;

  // The next line, without its line end. Throws RunFailure.
  std::string readLine(Location location);

  bool endReached() const { return endReached_; }

 private:
  // The next byte of the file, or -1 at its end (setting endReached_).
  int next(Location location);
  int peek(Location location);
  bool fill(Location location);

  std::unique_ptr<ByteSource> source_;
  std::vector<char> buffer_;
  std::size_t position_ = 0;
  std::size_t length_ = 0;
  bool endReached_ = false;
};

}  // namespace ranklist::platform
