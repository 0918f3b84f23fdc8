#pragma once
// The layout of one record of the board's user file: 128 raw bytes, offsets
// from 0. The scan reads four fields; the sample writer (tools/mkusers) fills
// the others too, so the layout has this one home.
//
//   0-30     user name, 31 raw bytes with their padding
//   31-45    alias (15)            46 expert flag, 47 protocol
//   48-49    calls count           50-61 phone number (12)
//   62-85    extra text, 24 raw bytes (the caller's city and state)
//   86-93    last call date (8)    94-98 last call time (5)
//   99-100   security level        101-108 first call date (8)
//   122-123  downloads count       124-125 uploads count
//
// Counts are 16-bit signed, low byte first.

#include <cstddef>

namespace ranklist::users {

inline constexpr std::size_t kRecordSize = 128;

inline constexpr std::size_t kNameOffset = 0;
inline constexpr std::size_t kNameBytes = 31;
inline constexpr std::size_t kAliasOffset = 31;
inline constexpr std::size_t kAliasBytes = 15;
inline constexpr std::size_t kExpertOffset = 46;
inline constexpr std::size_t kProtocolOffset = 47;
inline constexpr std::size_t kCallsOffset = 48;
inline constexpr std::size_t kPhoneOffset = 50;
inline constexpr std::size_t kPhoneBytes = 12;
inline constexpr std::size_t kExtraOffset = 62;
inline constexpr std::size_t kExtraBytes = 24;
inline constexpr std::size_t kLastDateOffset = 86;
inline constexpr std::size_t kLastTimeOffset = 94;
inline constexpr std::size_t kSecurityOffset = 99;
inline constexpr std::size_t kFirstDateOffset = 101;
inline constexpr std::size_t kDownloadsOffset = 122;
inline constexpr std::size_t kUploadsOffset = 124;

static_assert(kNameOffset + kNameBytes == kAliasOffset &&
              kAliasOffset + kAliasBytes == kExpertOffset &&
              kPhoneOffset + kPhoneBytes == kExtraOffset &&
              kExtraOffset + kExtraBytes == kLastDateOffset && kUploadsOffset + 2 <= kRecordSize);

}  // namespace ranklist::users
