#pragma once
// A board ready for the bulletin, and the bulletin files expected from it,
// spelled out from literal pieces.

#include <string>
#include <vector>

#include "test_support.h"

namespace ranklist::bulletin::testing {

inline const std::string kCredit =
    "                     Made by RANKLIST 1.0 (December 2026)                     ";
inline const std::string kHeader =
    "Top Callers         Calls Top Uploaders       Files  Top Downloaders     Files";
inline const std::string kTopRule =
    std::string(25, '\xC4') + "\xC2" + std::string(26, '\xC4') + "\xC2" + std::string(25, '\xC4');
inline const std::string kBottomRule =
    std::string(25, '\xC4') + "\xC1" + std::string(26, '\xC4') + "\xC1" + std::string(26, '\xC4');
inline const std::string kBar = "\xB3 ";
inline const std::string kBlue = "\x1b[34;40m";
inline const std::string kWhite = "\x1b[37;40m";
inline const std::string kDate = "12-23-2026";  // TestRun's date

// A full-width entry: the name padded to 20, the count right-justified in 5.
inline ranking::RankEntry fullEntry(std::string name, int count) {
  name.resize(20, ' ');
  std::string countText = std::to_string(count);
  countText.insert(0, 5 - countText.size(), ' ');
  return {name, countText};
}

// Configuration, RANKLIST.CFG, the user file and three tables of full-width
// entries; the screen in the colours the banner leaves.
inline void prepareBoard(ranklist::testing::TestRun& t, const std::string& title) {
  t.config = {title, "Sysop", "BLT5", "USERS.DAT"};
  ranklist::testing::writeFile(t.path("RANKLIST.CFG"),
                               title + "\r\nSysop\r\nBLT5\r\nUSERS.DAT\r\n");
  ranklist::testing::writeFile(t.path("USERS.DAT"), std::string(128 * 3, 'u'));
  for (int k = 0; k < ranking::kRankedEntries; ++k) {
    t.rankings[ranking::kTopCallers][k] = fullEntry("Caller " + std::to_string(k + 1), 900 - k);
    t.rankings[ranking::kTopUploaders][k] = fullEntry("Uploader " + std::to_string(k + 1), 80 - k);
    t.rankings[ranking::kTopDownloaders][k] =
        fullEntry("Downloader " + std::to_string(k + 1), 12000 - k);
  }
  t.rankings[ranking::kTopCallers][0] =
      fullEntry("J\x81rgen Str\x94m", 901);  // code page 437 letters kept
  t.screen.setColours(15, 0);
}

// The table has read the configuration and the user file, as a run has by the bulletin: its
// inputs, which no bulletin may be.
inline void readInputs(ranklist::testing::TestRun& t) {
  t.files.openInput(1, "RANKLIST.CFG", Location{});
  t.files.close(1, Location{});
  t.files.openRecords(1, t.config.userFilePath, Location{});
  t.files.close(1, Location{});
}

inline std::string crlfLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// The texts a bulletin is made of, as the expected files should show them.
struct Board {
  std::string title;
  ranking::RankingTable callers, uploaders, downloaders;
};

inline Board boardOf(const ranklist::testing::TestRun& t) {
  return {t.config.boardTitle, t.rankings[ranking::kTopCallers], t.rankings[ranking::kTopUploaders],
          t.rankings[ranking::kTopDownloaders]};
}

inline std::string rowOf(const Board& b, int k) {
  const auto& c = b.callers[k];
  const auto& u = b.uploaders[k];
  const auto& d = b.downloaders[k];
  return c.nameText + c.countText + kBar + u.nameText + u.countText + kBar + d.nameText +
         d.countText;
}

// The 21 plain lines, with `firstLine` as the title.
inline std::vector<std::string> plainLines(const Board& b, const std::string& firstLine) {
  std::vector<std::string> lines = {firstLine, "", kHeader, kTopRule};
  for (int k = 0; k < 15; ++k) lines.push_back(rowOf(b, k));
  lines.push_back(kBottomRule);
  lines.push_back(kCredit);
  return lines;
}

inline std::string expectedPlain(const Board& b, const std::string& date = kDate) {
  return crlfLines(
      plainLines(b, std::string(16, ' ') + b.title + " Top User Bulletin  (" + date + ")"));
}

inline std::string expectedColour(const Board& b, const std::string& date = kDate) {
  std::vector<std::string> lines = {
      "\x1b[1;33;40m" + std::string(19, ' ') + b.title + " Top User Bulletin (" + date + ")", "",
      "\x1b[1;36;40m" + kHeader, kBlue + kTopRule};
  for (int k = 0; k < 15; ++k) {
    const auto& c = b.callers[k];
    const auto& u = b.uploaders[k];
    const auto& d = b.downloaders[k];
    lines.push_back(kWhite + c.nameText + c.countText + kBlue + kBar + kWhite + u.nameText +
                    u.countText + kBlue + kBar + kWhite + d.nameText + d.countText);
  }
  lines.push_back(kBlue + kBottomRule);
  lines.push_back("\x1b[32;40m" + kCredit);
  lines.push_back("\x1b[0m");
  return crlfLines(lines);
}

inline std::string padded(std::string text) {
  text.resize(80, ' ');
  return text;
}

}  // namespace ranklist::bulletin::testing
