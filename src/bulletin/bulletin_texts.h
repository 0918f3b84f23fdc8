#pragma once
// The fixed texts of the Top User Bulletin and the lines built from them.
// All texts are code page 437 bytes; box-drawing bytes: C4 horizontal,
// C2 and C1 the tees, B3 the vertical bar.

#include <string>
#include <string_view>

#include "platform/clock.h"
#include "ranking/ranking_table.h"

namespace ranklist::bulletin {

inline constexpr std::string_view kHeaderLine =
    "Top Callers         Calls Top Uploaders       Files  Top Downloaders     Files";
inline constexpr std::string_view kColumnBar = "\xB3 ";
inline constexpr std::string_view kCreditLine =
    "                     Made by RANKLIST 1.0 (December 2026)                     ";

// Colour codes of the colour file (ANSI select-graphic-rendition sequences).
inline constexpr std::string_view kTitleCode = "\x1b[1;33;40m";
inline constexpr std::string_view kHeaderCode = "\x1b[1;36;40m";
inline constexpr std::string_view kResetCode = "\x1b[0m";

// The three codes made at the start of the bulletin: ESC and their text.
struct ColourCodes {
  std::string blue;   // blue on black: the bars and rules
  std::string white;  // white on black: the entries
  std::string green;  // green on black: the credit line
};
ColourCodes makeColourCodes();

// The rule under headerLine (78 bytes) and the one under the rows (79 bytes),
// their tees in column 26 and 53.
std::string topRule();
std::string bottomRule();

// The date as "MM-DD-YYYY".
std::string dateText(platform::Date date);

// The title lines of the two files (one line each, whatever their length).
std::string plainTitle(std::string_view boardTitle, std::string_view date);
std::string colourTitle(std::string_view boardTitle, std::string_view date);

// The pieces of the screen title other than boardTitle and the date.
inline constexpr std::string_view kScreenTitleLead = "                ";  // 16 blanks
inline constexpr std::string_view kScreenTitleMiddle = " Top User Bulletin   (";
inline constexpr std::string_view kTitleEnd = ")";

// One row of entries, the same on the screen and in the plain file: each
// entry as ranking::displayText shows it, bars between.
std::string plainRow(const ranking::RankEntry& caller, const ranking::RankEntry& uploader,
                     const ranking::RankEntry& downloader);

// The same row with colour codes before its texts.
std::string colourRow(const ranking::RankEntry& caller, const ranking::RankEntry& uploader,
                      const ranking::RankEntry& downloader, const ColourCodes& codes);

}  // namespace ranklist::bulletin
