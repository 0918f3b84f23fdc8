/*
 * Converts between byte strings and UTF-16 by asking Windows for the length first, then filling a
 * string of that size. The two conversions to wide text share one helper and differ only in code
 * page. Of the conversions back, only the code page 437 one reports characters it cannot
 * represent.
 */
#include "platform/windows/wide_text.h"

#include <windows.h>

namespace ranklist::platform {

namespace {

std::wstring toWide(UINT codePage, std::string_view bytes) {
  // A zero size makes MultiByteToWideChar fail, so empty text is answered before the call.
  if (bytes.empty()) return {};
  const int size = static_cast<int>(bytes.size());
  const int length = ::MultiByteToWideChar(codePage, 0, bytes.data(), size, nullptr, 0);
  std::wstring text(static_cast<std::size_t>(length > 0 ? length : 0), L'\0');
  if (length > 0) ::MultiByteToWideChar(codePage, 0, bytes.data(), size, text.data(), length);
  return text;
}

}  // namespace

std::wstring wideFromCp437(std::string_view bytes) { return toWide(437, bytes); }
std::wstring wideFromUtf8(std::string_view bytes) { return toWide(CP_UTF8, bytes); }

bool cp437FromWide(std::wstring_view text, std::string& bytes) {
  bytes.clear();
  if (text.empty()) return true;
  const int size = static_cast<int>(text.size());
  BOOL lossy = FALSE;
  // Without WC_NO_BEST_FIT_CHARS a look-alike letter could be put in silently and `lossy` would
  // stay false, so a name could turn into a different one.
  const int length = ::WideCharToMultiByte(437, WC_NO_BEST_FIT_CHARS, text.data(), size, nullptr, 0,
                                           nullptr, &lossy);
  // `bytes` is still empty on this return, from the clear at the top.
  if (length <= 0 || lossy) return false;
  bytes.resize(static_cast<std::size_t>(length));
  ::WideCharToMultiByte(437, WC_NO_BEST_FIT_CHARS, text.data(), size, bytes.data(), length, nullptr,
                        &lossy);
  return !lossy;
}

std::string utf8FromWide(std::wstring_view text) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  const int length =
      ::WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
  std::string bytes(static_cast<std::size_t>(length > 0 ? length : 0), '\0');
  if (length > 0) {
    ::WideCharToMultiByte(CP_UTF8, 0, text.data(), size, bytes.data(), length, nullptr, nullptr);
  }
  return bytes;
}

}  // namespace ranklist::platform
