#pragma once
// The program's texts on their way to and from the wide-character calls of Windows.
//
// Paths, folder entries and command texts are code page 437 bytes, the program's own
// character set. Texts that only pass from the host back to the host (the environment, and
// so COMSPEC and the program's folder added to PATH) travel as UTF-8, which loses nothing.

#include <string>
#include <string_view>

namespace ranklist::platform {

std::wstring wideFromCp437(std::string_view bytes);
// The code page 437 bytes of `text`; nothing when a character has none.
bool cp437FromWide(std::wstring_view text, std::string& bytes);

std::wstring wideFromUtf8(std::string_view bytes);
std::string utf8FromWide(std::wstring_view text);

}  // namespace ranklist::platform
