#include "bulletin/bulletin_writer.h"

#include <string>
#include <string_view>

#include "app/run.h"
#include "bulletin/bulletin_texts.h"
#include "config/configuration.h"
#include "platform/host_path.h"
#include "runtime/locations.h"

namespace ranklist::bulletin {

namespace {

constexpr int kPlainNumber = 1;
constexpr int kColourNumber = 2;
constexpr int kPrintedRows = 15;

void writePlain(Run& run, std::string_view line) {
  run.files.write(kPlainNumber, std::string(line) + "\r\n", loc::kBulletinWritePlain);
}

void writeColour(Run& run, std::string_view code, std::string_view line) {
  run.files.write(kColourNumber, std::string(code) + std::string(line) + "\r\n",
                  loc::kBulletinWriteColour);
}

// Brings both names into the path form and refuses, before either file is
// opened (and so truncated), a colour name that is the plain file and a
// bulletin that is one of the run's inputs.
void openBulletins(Run& run) {
  const std::string& plainPath = run.config.bulletinPath;
  const std::string colourPath = plainPath + "C";
  const platform::HostFile plain = run.files.resolve(plainPath, loc::kBulletinPlainName);
  const platform::HostFile colour = run.files.resolve(colourPath, loc::kBulletinColourName);
  const platform::HostFile inputs[] = {
      run.files.resolve(run.config.userFilePath, loc::kBulletinSameFile),
      run.files.resolve(config::kConfigFileName, loc::kBulletinSameFile)};
  bool clash = platform::sameHostFile(plain, colour);
  for (const platform::HostFile& input : inputs) {
    clash = clash || platform::sameHostFile(plain, input) || platform::sameHostFile(colour, input);
  }
  if (clash) throw RunFailure(FailureCode::kFileAlreadyOpen, loc::kBulletinSameFile);
  run.files.openOutput(kPlainNumber, plainPath, loc::kBulletinOpenPlain);
  run.files.openOutput(kColourNumber, colourPath, loc::kBulletinOpenColour);
}

// Each title reads the date anew, so a run passing midnight may show two dates.
void writeTitles(Run& run) {
  const std::string& boardTitle = run.config.boardTitle;
  writePlain(run, plainTitle(boardTitle, dateText(run.clock.today())));
  writeColour(run, "", colourTitle(boardTitle, dateText(run.clock.today())));
  // Shown piece by piece, so a long title breaks between pieces on the screen.
  run.screen.show(kScreenTitleLead);
  run.screen.show(boardTitle);
  run.screen.show(kScreenTitleMiddle);
  run.screen.show(dateText(run.clock.today()));
  run.screen.show(kTitleEnd);
  run.screen.setColours(platform::kBrightWhite, platform::kBlack);
}

void writeHeading(Run& run, const ColourCodes& codes) {
  writeColour(run, "", "");
  writePlain(run, "");
  run.screen.endLine();
  run.screen.writeLine("");
  const std::string rule = topRule();
  run.screen.writeLine(kHeaderLine);
  run.screen.writeLine(rule);
  writePlain(run, kHeaderLine);
  writePlain(run, rule);
  writeColour(run, kHeaderCode, kHeaderLine);
  writeColour(run, codes.blue, rule);
}

void writeRows(Run& run, const ColourCodes& codes) {
  for (int k = 0; k < kPrintedRows; ++k) {
    const ranking::RankEntry& caller = run.topCallers[k];
    const ranking::RankEntry& uploader = run.topUploaders[k];
    const ranking::RankEntry& downloader = run.topDownloaders[k];
    const std::string row = plainRow(caller, uploader, downloader);
    run.screen.writeLine(row);
    writePlain(run, row);
    writeColour(run, "", colourRow(caller, uploader, downloader, codes));
  }
}

void writeFooter(Run& run, const ColourCodes& codes) {
  const std::string rule = bottomRule();
  run.screen.writeLine(rule);
  writePlain(run, rule);
  writeColour(run, codes.blue, rule);
  run.screen.writeLine(kCreditLine);
  writePlain(run, kCreditLine);
  writeColour(run, codes.green, kCreditLine);
  writeColour(run, kResetCode, "");
}

}  // namespace

void writeBulletin(Run& run) {
  const ColourCodes codes = makeColourCodes();
  run.screen.clear();
  openBulletins(run);
  writeTitles(run);
  writeHeading(run, codes);
  writeRows(run, codes);
  writeFooter(run, codes);
}

}  // namespace ranklist::bulletin
