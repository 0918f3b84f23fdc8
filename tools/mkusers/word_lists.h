#pragma once

// The invented material that synthetic user records are made of: first and last names that
// combine into ordinary-sounding callers, towns with their telephone area codes, and
// syllables for alias words. Every text is printable ASCII.

#include <array>
#include <cstddef>
#include <string_view>

namespace ranklist::mkusers {

inline constexpr std::size_t kFirstNameCount = 64;
inline constexpr std::size_t kLastNameCount = 96;
inline constexpr std::size_t kTownCount = 32;
inline constexpr std::size_t kSyllableCount = 32;

// A caller's home town: "Springfield, IL" (at most 24 characters) and its area code.
struct Town {
  std::string_view name;
  std::string_view areaCode;
};

// First names, each at most 7 characters.
extern const std::array<std::string_view, kFirstNameCount> kFirstNames;

// Last names, each at most 12 characters.
extern const std::array<std::string_view, kLastNameCount> kLastNames;

// Home towns of callers.
extern const std::array<Town, kTownCount> kTowns;

// Upper-case two-letter syllables for alias words.
extern const std::array<std::string_view, kSyllableCount> kSyllables;

}  // namespace ranklist::mkusers
