#pragma once
// One record of the board's user file (users/user_record_layout.h), read
// whole. Only four fields matter here: the name, the extra text and the calls,
// downloads and uploads counts. Stored counts 32768-65535 read as negative.
// Nothing in a record is checked.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "users/user_record_layout.h"

namespace ranklist::users {

struct UserRecord {
  std::array<char, kRecordSize> bytes{};

  std::string_view userName() const { return {bytes.data() + kNameOffset, kNameBytes}; }
  std::string_view extraText() const { return {bytes.data() + kExtraOffset, kExtraBytes}; }
  std::int16_t callCount() const { return countAt(kCallsOffset); }
  std::int16_t downloadCount() const { return countAt(kDownloadsOffset); }
  std::int16_t uploadCount() const { return countAt(kUploadsOffset); }

  // The signed 16-bit count stored low byte first at `offset`.
  std::int16_t countAt(std::size_t offset) const {
    return decodeCount(static_cast<std::uint8_t>(bytes[offset]),
                       static_cast<std::uint8_t>(bytes[offset + 1]));
  }
};

// Whether a record goes into the work file: `excludedName` does not occur as
// a run of bytes anywhere in the 31 name bytes (case-sensitive; an empty one
// occurs in every name, one longer than 31 bytes in none), the name does not
// begin with four blanks, and it does not begin with the capitals "NEW".
bool qualifies(const UserRecord& record, std::string_view excludedName);

}  // namespace ranklist::users
