#pragma once
// Code page 437, the board's one-byte character set, and its translation to
// UTF-8 for a host terminal. Bytes 0-31 and 127 become their glyphs (a smiling
// face, arrows, a house), never control characters.

#include <string>
#include <string_view>

namespace ranklist::platform {

// The UTF-8 text of code page 437 bytes.
std::string cp437ToUtf8(std::string_view bytes);

}  // namespace ranklist::platform
