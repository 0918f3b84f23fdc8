/*
 * Turns screen operations into bytes for a host writer, through a buffer that both kinds of sink
 * share. One kind renders colours as escape sequences and text as UTF-8; the other passes text
 * bytes through and drops clearing and colours. Bytes reach the writer when the buffer fills, on
 * flush or at finish. Destroying a sink writes nothing, so finish has to come last.
 */
#include "platform/console_sinks.h"

#include "platform/cp437.h"

namespace ranklist::platform {

namespace {

constexpr std::size_t kFlushAt = 16 * 1024;

// Text colour numbers run blue-green-cyan-red; ANSI numbers red-green-yellow-blue.
constexpr int kAnsiIndex[8] = {0, 4, 2, 6, 1, 5, 3, 7};

class BufferedSink : public ScreenSink {
 public:
  explicit BufferedSink(ByteWriter writer) : writer_(std::move(writer)) {}
  void flush() override {
    if (!buffer_.empty()) writer_(buffer_);
    buffer_.clear();
  }

 protected:
  void emit(std::string_view bytes) {
    buffer_.append(bytes);
    // Checked after the append, so a piece is not split between two writer calls and one call may
    // carry more than 16384 bytes.
    if (buffer_.size() >= kFlushAt) flush();
  }

 private:
  ByteWriter writer_;
  std::string buffer_;
};

class TerminalSink : public BufferedSink {
 public:
  using BufferedSink::BufferedSink;
  void clear(int foreground, int background) override {
    emit("\x1b[0m" + colourSequence(foreground, background) + "\x1b[2J\x1b[H");
  }
  void setColours(int foreground, int background) override {
    emit(colourSequence(foreground, background));
  }
  void text(std::string_view bytes) override { emit(cp437ToUtf8(bytes)); }
  void lineEnd() override { emit("\r\n"); }
  void finish() override {
    emit("\x1b[0m");
    flush();
  }
};

class RedirectedSink : public BufferedSink {
 public:
  using BufferedSink::BufferedSink;
  void clear(int, int) override {}
  void setColours(int, int) override {}
  void text(std::string_view bytes) override { emit(bytes); }
  void lineEnd() override { emit("\r\n"); }
  void finish() override { flush(); }
};

}  // namespace

std::string colourSequence(int foreground, int background) {
  // Bit 3 picks the bright range and the low three bits the hue: foreground 9 gives 90 + 4 = 94,
  // background 4 gives 40 + 1 = 41.
  int fg = (foreground & 8 ? 90 : 30) + kAnsiIndex[foreground & 7];
  int bg = (background & 8 ? 100 : 40) + kAnsiIndex[background & 7];
  return "\x1b[0;" + std::to_string(fg) + ";" + std::to_string(bg) + "m";
}

std::unique_ptr<ScreenSink> makeTerminalSink(ByteWriter writer) {
  return std::make_unique<TerminalSink>(std::move(writer));
}

std::unique_ptr<ScreenSink> makeRedirectedSink(ByteWriter writer) {
  return std::make_unique<RedirectedSink>(std::move(writer));
}

}  // namespace ranklist::platform
