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
// Counts are 16-bit signed, low byte first: decodeCount and encodeCount below
// are the one reader and the one writer of that encoding.

#include <array>
#include <cstddef>
#include <cstdint>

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
inline constexpr std::size_t kDateBytes = 8;  // "MM-DD-YY", both dates
inline constexpr std::size_t kLastTimeOffset = 94;
inline constexpr std::size_t kTimeBytes = 5;  // "HH:MM"
inline constexpr std::size_t kSecurityOffset = 99;
inline constexpr std::size_t kFirstDateOffset = 101;
inline constexpr std::size_t kDownloadsOffset = 122;
inline constexpr std::size_t kUploadsOffset = 124;

static_assert(kNameOffset + kNameBytes == kAliasOffset &&
              kAliasOffset + kAliasBytes == kExpertOffset &&
              kPhoneOffset + kPhoneBytes == kExtraOffset &&
              kExtraOffset + kExtraBytes == kLastDateOffset &&
              kLastDateOffset + kDateBytes == kLastTimeOffset &&
              kLastTimeOffset + kTimeBytes <= kSecurityOffset && kUploadsOffset + 2 <= kRecordSize);

// The count stored as the two bytes `low`, `high`; stored 32768-65535 read as negative.
constexpr std::int16_t decodeCount(std::uint8_t low, std::uint8_t high) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(low | (high << 8)));
}

// The two bytes that store `count` (or the security level), low byte first.
constexpr std::array<std::uint8_t, 2> encodeCount(std::int16_t count) {
  const auto bits = static_cast<std::uint16_t>(count);
  return {static_cast<std::uint8_t>(bits & 0xFF), static_cast<std::uint8_t>(bits >> 8)};
}

static_assert(decodeCount(0xFF, 0xFF) == -1 && decodeCount(0x00, 0x80) == -32768 &&
              encodeCount(-2)[0] == 0xFE && encodeCount(258)[1] == 1);

}  // namespace ranklist::users
