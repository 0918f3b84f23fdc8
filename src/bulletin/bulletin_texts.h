#pragma once
// The fixed texts of the Top User Bulletin and the lines built from them.
// All texts are code page 437 bytes; box-drawing bytes: C4 horizontal,
// C2 and C1 the tees, B3 the vertical bar.

#include <string>
#include <string_view>
#include <vector>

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

// The plain file's title line (one line, whatever its length).
std::string plainTitle(std::string_view boardTitle, std::string_view date);

// The pieces of the screen title other than boardTitle and the date.
inline constexpr std::string_view kScreenTitleLead = "                ";  // 16 blanks
inline constexpr std::string_view kScreenTitleMiddle = " Top User Bulletin   (";
inline constexpr std::string_view kTitleEnd = ")";

// One row of entries, the same on the screen and in the plain file: each
// entry as ranking::displayText shows it, bars between.
std::string plainRow(const ranking::RankEntry& caller, const ranking::RankEntry& uploader,
                     const ranking::RankEntry& downloader);

// The colour file is made of pieces: a colour code, then the code page 437
// text it colours. The file writes each piece's code and text in turn; the
// page (html_page.h) reads the same pieces, so it shows what the file shows.
struct ColourPiece {
  std::string code;  // an SGR sequence, or empty where the colours go on
  std::string text;  // shown as it is: entry texts already as displayText
};
using ColourLine = std::vector<ColourPiece>;

// The line's bytes as the colour file holds them (without its CR LF).
std::string colourBytes(const ColourLine& line);

// The 22 lines of the colour file: the title with `date`, an empty line, the
// heading, the rule, rows 1 to 15 of `rankings`, the rule, the credit line and
// the reset line.
std::vector<ColourLine> colourBulletin(std::string_view boardTitle, std::string_view date,
                                       const ranking::Rankings& rankings);

// Entries 1 to this of each table are printed; the rest are never shown.
inline constexpr int kPrintedRows = 15;

}  // namespace ranklist::bulletin
