#pragma once
// The count texts of a work line. A count's decimal text is a blank and its
// digits when it is 0 or more, a minus sign and the digits of its magnitude
// when negative ("7" -> " 7", -1234 -> "-1234"). Four blanks go in front and
// the last `width` characters are kept, so the last digit always stands in
// the last column and a five-digit calls count loses its leading blank or
// minus sign (-12345 -> "12345").

#include <cstddef>
#include <cstdint>
#include <string>

namespace ranklist::users {

inline constexpr std::size_t kCallsTextWidth = 5;
inline constexpr std::size_t kTransfersTextWidth = 6;  // uploads and downloads

// Appends the justified text of `count`, exactly `width` (1 to 6) characters.
void appendCountText(std::string& out, std::int16_t count, std::size_t width);

// The same text written over the `width` characters at `at`.
void putCountText(char* at, std::int16_t count, std::size_t width);

}  // namespace ranklist::users
