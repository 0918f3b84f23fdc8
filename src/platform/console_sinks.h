#pragma once
// The two ways the screen reaches the host, chosen once at start.
//
// Terminal: ANSI colours (the 16 text colours, 8-15 as bright) and code page
// 437 shown as UTF-8; the only escapes are CSI colour, erase and home.
// Redirected: the raw bytes of each screen line ending with CR LF; clearing
// and colours write nothing.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/screen.h"

namespace ranklist::platform {

// Receives the rendered bytes, in order, at each flush.
using ByteWriter = std::function<void(std::string_view)>;

std::unique_ptr<ScreenSink> makeTerminalSink(ByteWriter writer);
std::unique_ptr<ScreenSink> makeRedirectedSink(ByteWriter writer);

// The SGR sequence for a text foreground and background colour number.
std::string colourSequence(int foreground, int background);

}  // namespace ranklist::platform
