#include "bulletin/bulletin_writer.h"

#include <string>
#include <string_view>
#include <vector>

#include "bulletin/bulletin_texts.h"
#include "platform/host_path.h"
#include "runtime/locations.h"

namespace ranklist::bulletin {

namespace {

constexpr int kPlainNumber = 1;
constexpr int kColourNumber = 2;
constexpr std::size_t kRowsFrom = 4;  // the colour file's line of row 1, from 0

// Where the bulletin goes: the two files and the screen; the colour file's
// lines, made once its title has read the date.
struct Output {
  platform::FileTable& files;
  platform::Screen& screen;
  std::vector<ColourLine> colourLines;
};

void writePlain(Output& out, std::string_view line) {
  out.files.write(kPlainNumber, std::string(line) + "\r\n", loc::kBulletinWritePlain);
}

// Writes the colour file's line `index` (from 0).
void writeColour(Output& out, std::size_t index) {
  out.files.write(kColourNumber, colourBytes(out.colourLines.at(index)) + "\r\n",
                  loc::kBulletinWriteColour);
}

// Brings both names into the path form and refuses, before either file is
// opened (and so truncated), a colour name that is the plain file and a
// bulletin that is one of the run's inputs.
void openBulletins(platform::FileTable& files, const config::Configuration& config) {
  const std::string& plainPath = config.bulletinPath;
  const std::string colourPath = plainPath + "C";
  const platform::ResolvedFile plain = files.resolve(plainPath, loc::kBulletinPlainName);
  const platform::ResolvedFile colour = files.resolve(colourPath, loc::kBulletinColourName);
  // The table knows the run's inputs (the user file and the configuration).
  if (platform::sameResolvedFile(plain, colour) || files.isInUse(plain) || files.isInUse(colour)) {
    throw RunFailure(FailureCode::kFileAlreadyOpen, loc::kBulletinSameFile);
  }
  // Both are replaced whole at the run's last close, so a node showing a bulletin meanwhile
  // reads the old one or the new one, never a part; a failed run leaves the old ones.
  files.openOutput(kPlainNumber, plain, loc::kBulletinOpenPlain, platform::Replace::kWhole);
  files.openOutput(kColourNumber, colour, loc::kBulletinOpenColour, platform::Replace::kWhole);
}

// Each title reads the date anew, so a run passing midnight may show two dates.
// Returns the colour title's date.
platform::Date writeTitles(Output& out, platform::Clock& clock, const std::string& boardTitle,
                           const ranking::Rankings& rankings) {
  writePlain(out, plainTitle(boardTitle, dateText(clock.today())));
  const platform::Date colourDate = clock.today();
  out.colourLines = colourBulletin(boardTitle, dateText(colourDate), rankings);
  writeColour(out, 0);
  // Shown piece by piece, so a long title breaks between pieces on the screen.
  out.screen.show(kScreenTitleLead);
  out.screen.show(boardTitle);
  out.screen.show(kScreenTitleMiddle);
  out.screen.show(dateText(clock.today()));
  out.screen.show(kTitleEnd);
  out.screen.setColours(platform::kBrightWhite, platform::kBlack);
  return colourDate;
}

void writeHeading(Output& out) {
  writeColour(out, 1);
  writePlain(out, "");
  out.screen.endLine();
  out.screen.writeLine("");
  const std::string rule = topRule();
  out.screen.writeLine(kHeaderLine);
  out.screen.writeLine(rule);
  writePlain(out, kHeaderLine);
  writePlain(out, rule);
  writeColour(out, 2);
  writeColour(out, 3);
}

void writeRows(Output& out, const ranking::Rankings& rankings) {
  for (int k = 0; k < kPrintedRows; ++k) {
    const ranking::RankEntry& caller = rankings[ranking::kTopCallers][k];
    const ranking::RankEntry& uploader = rankings[ranking::kTopUploaders][k];
    const ranking::RankEntry& downloader = rankings[ranking::kTopDownloaders][k];
    const std::string row = plainRow(caller, uploader, downloader);
    out.screen.writeLine(row);
    writePlain(out, row);
    writeColour(out, kRowsFrom + static_cast<std::size_t>(k));
  }
}

void writeFooter(Output& out) {
  const std::string rule = bottomRule();
  out.screen.writeLine(rule);
  writePlain(out, rule);
  writeColour(out, kRowsFrom + kPrintedRows);
  out.screen.writeLine(kCreditLine);
  writePlain(out, kCreditLine);
  writeColour(out, kRowsFrom + kPrintedRows + 1);
  writeColour(out, kRowsFrom + kPrintedRows + 2);
}

}  // namespace

platform::Date writeBulletin(platform::FileTable& files, platform::Screen& screen,
                             platform::Clock& clock, const config::Configuration& config,
                             const ranking::Rankings& rankings) {
  screen.clear();
  openBulletins(files, config);
  Output out{files, screen, {}};
  const platform::Date colourDate = writeTitles(out, clock, config.boardTitle, rankings);
  writeHeading(out);
  writeRows(out, rankings);
  writeFooter(out);
  return colourDate;
}

}  // namespace ranklist::bulletin
