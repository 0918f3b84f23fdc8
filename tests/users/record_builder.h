#pragma once
// Builds user records byte by byte for the users tests, independently of
// users/user_record.h (the work lines they must give: work_line_oracle.h).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace ranklist::users::testing {

// The unread fields hold this byte, so reading a wrong field shows.
inline constexpr char kFiller = '\xee';

inline void putCount(std::string& record, std::size_t offset, int count) {
  const auto stored = static_cast<std::uint16_t>(count);
  record[offset] = static_cast<char>(stored & 0xff);  // low byte first
  record[offset + 1] = static_cast<char>(stored >> 8);
}

// A 128-byte record; `name` is padded with blanks to 31 bytes and `extra`
// to 24. Counts are stored as 16 bits (-1 as 255, 255).
inline std::string userRecord(std::string_view name, int calls = 1, int uploads = 2,
                              int downloads = 3, std::string_view extra = "Springfield, IL") {
  std::string record(128, kFiller);
  record.replace(0, 31, std::string(name) + std::string(31 - name.size(), ' '));
  putCount(record, 48, calls);
  record.replace(62, 24, std::string(extra) + std::string(24 - extra.size(), ' '));
  putCount(record, 122, downloads);
  putCount(record, 124, uploads);
  return record;
}

}  // namespace ranklist::users::testing
