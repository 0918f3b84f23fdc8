/*
 * Builds the bulletin's lines as strings and writes nothing itself. The plain title and rows are
 * made one at a time, while the colour bulletin is made as a whole list of lines, each split into
 * pieces that colourBytes joins. Both forms take their entry texts from ranking::displayText and
 * share the column bar, so their columns agree. The writer picks colour lines by position, so
 * their order and number must not change on one side alone.
 */
#include "bulletin/bulletin_texts.h"

#include <cstdio>

namespace ranklist::bulletin {

namespace {

constexpr char kEscape = '\x1b';
constexpr char kHorizontal = '\xC4';
constexpr char kDownTee = '\xC2';
constexpr char kUpTee = '\xC1';

// A change of width in one of these texts stops the build. The 78 matches the top rule: 25 + 1 +
// 26 + 1 + 25.
static_assert(kHeaderLine.size() == 78);
static_assert(kCreditLine.size() == 78);
static_assert(kScreenTitleLead.size() == 16);

}  // namespace

ColourCodes makeColourCodes() {
  // The std::string on the right makes each + a concatenation; a char plus a bare literal would be
  // pointer arithmetic.
  return ColourCodes{kEscape + std::string("[34;40m"), kEscape + std::string("[37;40m"),
                     kEscape + std::string("[32;40m")};
}

std::string topRule() {
  return std::string(25, kHorizontal) + kDownTee + std::string(26, kHorizontal) + kDownTee +
         std::string(25, kHorizontal);
}

std::string bottomRule() {
  return std::string(25, kHorizontal) + kUpTee + std::string(26, kHorizontal) + kUpTee +
         std::string(26, kHorizontal);
}

std::string dateText(platform::Date date) {
  // Room for any three ints: at most 11 characters each, two dashes and the ending 0 make 36.
  // March 5, 2026 gives "03-05-2026".
  char text[40];
  std::snprintf(text, sizeof text, "%02d-%02d-%04d", date.month, date.day, date.year);
  return text;
}

std::string plainTitle(std::string_view boardTitle, std::string_view date) {
  return std::string(16, ' ') + std::string(boardTitle) + " Top User Bulletin  (" +
         std::string(date) + ")";
}

std::string plainRow(const ranking::RankEntry& caller, const ranking::RankEntry& uploader,
                     const ranking::RankEntry& downloader) {
  return ranking::displayText(caller) + std::string(kColumnBar) + ranking::displayText(uploader) +
         std::string(kColumnBar) + ranking::displayText(downloader);
}

std::string colourBytes(const ColourLine& line) {
  std::string bytes;
  for (const ColourPiece& piece : line) bytes += piece.code + piece.text;
  return bytes;
}

std::vector<ColourLine> colourBulletin(std::string_view boardTitle, std::string_view date,
                                       const ranking::Rankings& rankings) {
  const ColourCodes codes = makeColourCodes();
  // Not the same spacing as plainTitle: 19 blanks lead instead of 16, and one blank stands before
  // the bracket instead of two.
  const std::string title = std::string(19, ' ') + std::string(boardTitle) +
                            " Top User Bulletin (" + std::string(date) + ")";
  std::vector<ColourLine> lines = {{{std::string(kTitleCode), title}},
                                   {},
                                   {{std::string(kHeaderCode), std::string(kHeaderLine)}},
                                   {{codes.blue, topRule()}}};
  const std::string bar(kColumnBar);
  for (int k = 0; k < kPrintedRows; ++k) {
    lines.push_back({{codes.white, ranking::displayText(rankings[ranking::kTopCallers][k])},
                     {codes.blue, bar},
                     {codes.white, ranking::displayText(rankings[ranking::kTopUploaders][k])},
                     {codes.blue, bar},
                     {codes.white, ranking::displayText(rankings[ranking::kTopDownloaders][k])}});
  }
  lines.push_back({{codes.blue, bottomRule()}});
  lines.push_back({{codes.green, std::string(kCreditLine)}});
  // A piece with a code and no text: it ends the green of the credit line, so the colour does not
  // run on into whatever the terminal shows next.
  lines.push_back({{std::string(kResetCode), ""}});
  return lines;
}

}  // namespace ranklist::bulletin
