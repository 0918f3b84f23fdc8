#include "bulletin/bulletin_writer.h"

#include <string>
#include <string_view>

#include "bulletin/bulletin_texts.h"
#include "platform/host_path.h"
#include "runtime/locations.h"

namespace ranklist::bulletin {

namespace {

constexpr int kPlainNumber = 1;
constexpr int kColourNumber = 2;
constexpr int kPrintedRows = 15;

// Where the bulletin goes: the two files and the screen.
struct Output {
  platform::FileTable& files;
  platform::Screen& screen;
};

void writePlain(Output& out, std::string_view line) {
  out.files.write(kPlainNumber, std::string(line) + "\r\n", loc::kBulletinWritePlain);
}

void writeColour(Output& out, std::string_view code, std::string_view line) {
  out.files.write(kColourNumber, std::string(code) + std::string(line) + "\r\n",
                  loc::kBulletinWriteColour);
}

// Brings both names into the path form and refuses, before either file is
// opened (and so truncated), a colour name that is the plain file and a
// bulletin that is one of the run's inputs.
void openBulletins(platform::FileTable& files, const config::Configuration& config) {
  const std::string& plainPath = config.bulletinPath;
  const std::string colourPath = plainPath + "C";
  const platform::HostFile plain = files.resolve(plainPath, loc::kBulletinPlainName);
  const platform::HostFile colour = files.resolve(colourPath, loc::kBulletinColourName);
  // The table knows the run's inputs (the user file and the configuration).
  if (platform::sameHostFile(plain, colour) || files.isInUse(plain) || files.isInUse(colour)) {
    throw RunFailure(FailureCode::kFileAlreadyOpen, loc::kBulletinSameFile);
  }
  // Both are replaced whole at the run's last close, so a node showing a bulletin meanwhile
  // reads the old one or the new one, never a part; a failed run leaves the old ones.
  files.openOutput(kPlainNumber, plain, loc::kBulletinOpenPlain, platform::Replace::kWhole);
  files.openOutput(kColourNumber, colour, loc::kBulletinOpenColour, platform::Replace::kWhole);
}

// Each title reads the date anew, so a run passing midnight may show two dates.
void writeTitles(Output& out, platform::Clock& clock, const std::string& boardTitle) {
  writePlain(out, plainTitle(boardTitle, dateText(clock.today())));
  writeColour(out, "", colourTitle(boardTitle, dateText(clock.today())));
  // Shown piece by piece, so a long title breaks between pieces on the screen.
  out.screen.show(kScreenTitleLead);
  out.screen.show(boardTitle);
  out.screen.show(kScreenTitleMiddle);
  out.screen.show(dateText(clock.today()));
  out.screen.show(kTitleEnd);
  out.screen.setColours(platform::kBrightWhite, platform::kBlack);
}

void writeHeading(Output& out, const ColourCodes& codes) {
  writeColour(out, "", "");
  writePlain(out, "");
  out.screen.endLine();
  out.screen.writeLine("");
  const std::string rule = topRule();
  out.screen.writeLine(kHeaderLine);
  out.screen.writeLine(rule);
  writePlain(out, kHeaderLine);
  writePlain(out, rule);
  writeColour(out, kHeaderCode, kHeaderLine);
  writeColour(out, codes.blue, rule);
}

void writeRows(Output& out, const ranking::Rankings& rankings, const ColourCodes& codes) {
  for (int k = 0; k < kPrintedRows; ++k) {
    const ranking::RankEntry& caller = rankings[ranking::kTopCallers][k];
    const ranking::RankEntry& uploader = rankings[ranking::kTopUploaders][k];
    const ranking::RankEntry& downloader = rankings[ranking::kTopDownloaders][k];
    const std::string row = plainRow(caller, uploader, downloader);
    out.screen.writeLine(row);
    writePlain(out, row);
    writeColour(out, "", colourRow(caller, uploader, downloader, codes));
  }
}

void writeFooter(Output& out, const ColourCodes& codes) {
  const std::string rule = bottomRule();
  out.screen.writeLine(rule);
  writePlain(out, rule);
  writeColour(out, codes.blue, rule);
  out.screen.writeLine(kCreditLine);
  writePlain(out, kCreditLine);
  writeColour(out, codes.green, kCreditLine);
  writeColour(out, kResetCode, "");
}

}  // namespace

void writeBulletin(platform::FileTable& files, platform::Screen& screen, platform::Clock& clock,
                   const config::Configuration& config, const ranking::Rankings& rankings) {
  const ColourCodes codes = makeColourCodes();
  screen.clear();
  openBulletins(files, config);
  Output out{files, screen};
  writeTitles(out, clock, config.boardTitle);
  writeHeading(out, codes);
  writeRows(out, rankings, codes);
  writeFooter(out, codes);
}

}  // namespace ranklist::bulletin
