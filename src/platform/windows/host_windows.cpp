// The console, clock and program folder of a Windows host, and the host stand-ins of a run.
//
// A real console is driven through the console calls, not escape sequences: each piece is
// written with WriteConsoleW (code page 437 shown as its glyphs) in the text attribute of the
// current colours, whose numbers are the console's own (foreground + 16 x background), and
// clearing fills the screen buffer and homes the cursor. Output that is not a console gets
// the redirected sink's raw bytes, as on every host.

#include <windows.h>

#include <string>

#include "platform/console_sinks.h"
#include "platform/cp437.h"
#include "platform/host.h"
#include "platform/windows/wide_text.h"

namespace ranklist::platform {

namespace {

HANDLE standardOutput() { return ::GetStdHandle(STD_OUTPUT_HANDLE); }

bool isConsole(HANDLE handle) {
  DWORD mode = 0;
  return handle != nullptr && handle != INVALID_HANDLE_VALUE && ::GetConsoleMode(handle, &mode);
}

// Code page 437 bytes as the UTF-16 of their glyphs, control bytes included.
std::wstring glyphs(std::string_view bytes) { return wideFromUtf8(cp437ToUtf8(bytes)); }

void writeConsole(HANDLE console, const std::wstring& text) {
  std::size_t done = 0;
  while (done < text.size()) {
    DWORD put = 0;
    const auto piece = static_cast<DWORD>(std::min<std::size_t>(text.size() - done, 16384));
    if (!::WriteConsoleW(console, text.data() + done, piece, &put, nullptr) || put == 0) return;
    done += put;
  }
}

// Writes everything to standard output as bytes; a console shows them as code page 437,
// with CR and LF moving the cursor (the failure report's line ends) rather than as glyphs.
void writeStdout(std::string_view bytes) {
  const HANDLE out = standardOutput();
  if (isConsole(out)) {
    std::wstring text;
    while (!bytes.empty()) {
      const std::size_t end = std::min(bytes.find_first_of("\r\n"), bytes.size());
      text += glyphs(bytes.substr(0, end));
      if (end < bytes.size()) text += static_cast<wchar_t>(bytes[end]);
      bytes.remove_prefix(std::min(end + 1, bytes.size()));
    }
    writeConsole(out, text);
    return;
  }
  while (!bytes.empty()) {
    DWORD put = 0;
    const auto piece = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1 << 20));
    if (!::WriteFile(out, bytes.data(), piece, &put, nullptr) || put == 0) return;  // gone
    bytes.remove_prefix(put);
  }
}

class ConsoleSink : public ScreenSink {
 public:
  explicit ConsoleSink(HANDLE console) : console_(console) {
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (::GetConsoleScreenBufferInfo(console_, &info)) original_ = info.wAttributes;
  }
  void clear(int foreground, int background) override {
    setColours(foreground, background);
    CONSOLE_SCREEN_BUFFER_INFO info;
    if (!::GetConsoleScreenBufferInfo(console_, &info)) return;
    const DWORD cells = static_cast<DWORD>(info.dwSize.X) * static_cast<DWORD>(info.dwSize.Y);
    DWORD done = 0;
    ::FillConsoleOutputCharacterW(console_, L' ', cells, COORD{0, 0}, &done);
    ::FillConsoleOutputAttribute(console_, attribute_, cells, COORD{0, 0}, &done);
    ::SetConsoleCursorPosition(console_, COORD{0, 0});
    rowHasText_ = false;
  }
  void setColours(int foreground, int background) override {
    attribute_ = static_cast<WORD>((foreground & 15) | ((background & 15) << 4));
    ::SetConsoleTextAttribute(console_, attribute_);
  }
  void text(std::string_view bytes) override {
    if (bytes.empty()) return;
    writeConsole(console_, glyphs(bytes));
    rowHasText_ = true;
  }
  // A row written to the last column has already moved the cursor to the next row on a
  // console; a line end then would leave a blank row.
  void lineEnd() override {
    CONSOLE_SCREEN_BUFFER_INFO info;
    const bool wrapped = rowHasText_ && ::GetConsoleScreenBufferInfo(console_, &info) &&
                         info.dwCursorPosition.X == 0;
    if (!wrapped) writeConsole(console_, L"\r\n");
    rowHasText_ = false;
  }
  void flush() override {}
  void finish() override { ::SetConsoleTextAttribute(console_, original_); }

 private:
  HANDLE console_;
  WORD original_ = 7;  // light grey on black
  WORD attribute_ = 7;
  bool rowHasText_ = false;
};

class SystemClock : public Clock {
 public:
  Date today() override {
    SYSTEMTIME local;
    ::GetLocalTime(&local);
    return Date{local.wYear, local.wMonth, local.wDay};
  }
  LocalTime now() override {
    SYSTEMTIME local;
    ::GetLocalTime(&local);
    TIME_ZONE_INFORMATION zone;
    const DWORD which = ::GetTimeZoneInformation(&zone);
    // The bias is minutes west of UTC, the daylight or standard one added as the zone is now.
    LONG bias = zone.Bias;
    if (which == TIME_ZONE_ID_DAYLIGHT) bias += zone.DaylightBias;
    if (which == TIME_ZONE_ID_STANDARD) bias += zone.StandardBias;
    if (which == TIME_ZONE_ID_INVALID) bias = 0;
    return LocalTime{Date{local.wYear, local.wMonth, local.wDay}, local.wHour, local.wMinute,
                     local.wSecond, static_cast<int>(-bias)};
  }
};

class HostStopOutput : public StopOutput {
 public:
  void write(std::string_view bytes) override { writeStdout(bytes); }
  bool interactive() override {
    return isConsole(::GetStdHandle(STD_INPUT_HANDLE)) && isConsole(standardOutput());
  }
  void pause() override { ::Sleep(1000); }
};

// The folder that holds the running program (UTF-8: it only reaches the child's PATH).
std::string programDirectory() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length =
        ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (length == 0) return ".";
    if (length < path.size()) {
      path.resize(length);
      break;
    }
    path.resize(path.size() * 2);
  }
  const std::size_t separator = path.find_last_of(L"\\/");
  if (separator == std::wstring::npos) return ".";
  return utf8FromWide(path.substr(0, separator));
}

}  // namespace

Host makeHost() {
  Host host;
  const HANDLE out = standardOutput();
  if (isConsole(out)) {
    host.sink = std::make_unique<ConsoleSink>(out);
  } else {
    host.sink = makeRedirectedSink(writeStdout);
  }
  host.clock = std::make_unique<SystemClock>();
  host.commands = makeHostCommandRunner(programDirectory());
  host.stopOutput = std::make_unique<HostStopOutput>();
  return host;
}

}  // namespace ranklist::platform
