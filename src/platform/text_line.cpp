/*
 * Splits a byte source into lines through a 64 KiB buffer. readLine() takes bytes with next(),
 * which looks ahead with peek(), which calls fill() when the buffer is used up. An empty read or
 * an end-of-file mark sets endReached_, and nothing more is read after that.
 */
#include "platform/text_line.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace ranklist::platform {

namespace {
constexpr std::size_t kReadAhead = 64 * 1024;
constexpr int kCarriageReturn = 13;
constexpr int kLineFeed = 10;
constexpr int kEndOfFileMark = 26;
}  // namespace

std::size_t MemorySource::read(char* buffer, std::size_t size, Location) {
  // Gives 0 once all bytes are handed out, which fill() takes as the end.
  const std::size_t count = std::min({size, piece_, bytes_.size() - position_});
  std::memcpy(buffer, bytes_.data() + position_, count);
  position_ += count;
  return count;
}

TextLineReader::TextLineReader(std::unique_ptr<ByteSource> source)
    : source_(std::move(source)), buffer_(kReadAhead) {}

bool TextLineReader::fill(Location location) {
  if (endReached_) return false;
  length_ = source_->read(buffer_.data(), buffer_.size(), location);
  position_ = 0;
  if (length_ == 0) endReached_ = true;
  return length_ != 0;
}

int TextLineReader::peek(Location location) {
  if (endReached_) return -1;
  if (position_ == length_ && !fill(location)) return -1;
  // Unsigned, so bytes from 128 up are not negative and cannot pass for the end, -1.
  int byte = static_cast<unsigned char>(buffer_[position_]);
  if (byte == kEndOfFileMark) {
    // The mark and everything after it are never read.
    endReached_ = true;
    return -1;
  }
  return byte;
}

int TextLineReader::next(Location location) {
  int byte = peek(location);
  if (byte >= 0) ++position_;
  return byte;
}

std::string TextLineReader::readLine(Location location) {
  // The end is reached once the read position stands at the last byte's end
  // or at an end-of-file mark.
  if (peek(location) < 0) throw RunFailure(FailureCode::kInputPastEndOfFile, location);
  std::string line;
  bool afterLineFeed = false;
  try {
    for (int byte = next(location); byte >= 0; byte = next(location)) {
      // A line feed alone does not end a line, nor does a carriage return right after one: 65, 10,
      // 13, 66, 13 gives one line of four bytes.
      if (byte == kCarriageReturn && !afterLineFeed) {
        // peek() refills if needed, so a pair split across two reads still counts as one ending.
        if (peek(location) == kLineFeed) ++position_;
        return line;
      }
      // Dropped without touching afterLineFeed, so 10, 0, 13 still keeps the 13 as text.
      if (byte == 0) continue;
      if (line.size() == kMaxTextLine) throw RunFailure(FailureCode::kOutOfStringSpace, location);
      line.push_back(static_cast<char>(byte));
      afterLineFeed = byte == kLineFeed;
    }
  } catch (const std::bad_alloc&) {
    throw RunFailure(FailureCode::kOutOfStringSpace, location);
  }
  return line;
}

}  // namespace ranklist::platform
