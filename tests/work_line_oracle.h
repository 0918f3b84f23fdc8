#pragma once
// The work line a record must give, built from its parts by the tests alone
// (never from users/work_line.h), for names and extra texts without bytes
// below 32: the calls (5 columns), 9 blanks, the uploads (6), 8 blanks, the
// downloads (6), 8 blanks, the name padded to 31 bytes, 11 blanks (the print
// zones after a plain 31-byte name), the extra text padded to 24, CR LF: 110
// bytes. Count texts come as the line shows them ("   -1"), so a test states
// the justification it expects.

#include <cstddef>
#include <string>
#include <string_view>

namespace ranklist::testing {

inline std::string expectedWorkLine(std::string_view calls, std::string_view uploads,
                                    std::string_view downloads, std::string_view name,
                                    std::string_view extra = "Springfield, IL") {
  return std::string(calls) + std::string(9, ' ') + std::string(uploads) + std::string(8, ' ') +
         std::string(downloads) + std::string(8, ' ') + std::string(name) +
         std::string(31 - name.size(), ' ') + std::string(11, ' ') + std::string(extra) +
         std::string(24 - extra.size(), ' ') + "\r\n";
}

// `count` right-justified in `width` columns, as a work line shows a count that fits.
inline std::string rightJustified(int count, std::size_t width) {
  const std::string digits = std::to_string(count);
  return std::string(width - digits.size(), ' ') + digits;
}

}  // namespace ranklist::testing
