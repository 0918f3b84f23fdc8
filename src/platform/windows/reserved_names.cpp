#include "platform/windows/reserved_names.h"

#include <array>

namespace ranklist::platform {

namespace {

wchar_t upperAscii(wchar_t c) { return c >= L'a' && c <= L'z' ? c - (L'a' - L'A') : c; }

bool sameLetters(std::wstring_view name, std::wstring_view upperCase) {
  if (name.size() != upperCase.size()) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (upperAscii(name[i]) != upperCase[i]) return false;
  }
  return true;
}

// 1-9, and the superscripts 1, 2 and 3 that Windows counts as digits in these names.
bool isUnitDigit(wchar_t c) {
  return (c >= L'1' && c <= L'9') || c == L'\u00B9' || c == L'\u00B2' || c == L'\u00B3';
}

}  // namespace

bool isReservedDeviceName(std::wstring_view name) {
  // Windows drops blanks and dots at the end, then reads the name before its extension (or a
  // colon, which names a stream), again without the blanks at its end.
  while (!name.empty() && (name.back() == L' ' || name.back() == L'.')) name.remove_suffix(1);
  name = name.substr(0, name.find_first_of(L".:"));
  while (!name.empty() && name.back() == L' ') name.remove_suffix(1);
  constexpr std::array<std::wstring_view, 4> kDevices = {L"CON", L"PRN", L"AUX", L"NUL"};
  for (const std::wstring_view device : kDevices) {
    if (sameLetters(name, device)) return true;
  }
  return name.size() == 4 && (sameLetters(name.substr(0, 3), L"COM") ||
                              sameLetters(name.substr(0, 3), L"LPT")) &&
         isUnitDigit(name[3]);
}

bool namesDevice(std::wstring_view path) {
  const std::size_t separator = path.find_last_of(L"/\\");
  return isReservedDeviceName(path.substr(separator == std::wstring_view::npos ? 0 : separator + 1));
}

void refuseReservedName(const std::wstring& path, Location location) {
  if (namesDevice(path)) throw RunFailure(FailureCode::kBadFileName, location);
}

}  // namespace ranklist::platform
