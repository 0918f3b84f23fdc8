/*
 * Writes the period's gains as a bulletin pair, plain and colour, in the layout of the nightly
 * one. periodTables recasts the gains as ordinary rankings and periodText fills the place of the
 * date, so the same row and colour functions can draw them. writePeriodBulletin resolves and
 * compares the paths first, composes both texts in memory, and opens the files last.
 */
#include "bulletin/period_bulletin.h"

#include "bulletin/bulletin_texts.h"
#include "ranking/sort_pass.h"
#include "runtime/locations.h"
#include "users/count_text.h"

namespace ranklist::bulletin {

namespace {
// Used for both files in turn, so the plain one has to be closed before the colour one opens.
constexpr int kPeriodNumber = 3;
}  // namespace

ranking::Rankings periodTables(const history::PeriodRankings& period) {
  ranking::Rankings rankings;
  for (std::size_t t = 0; t < rankings.size(); ++t) {
    // Rows beyond the period's entries keep the default entry that Rankings gives them.
    for (std::size_t k = 0; k < period.tables[t].size() && k < rankings[t].size(); ++k) {
      const history::PeriodEntry& entry = period.tables[t][k];
      // Blanks in front and a cut from the right align the gain in the count column: 7 ends up as
      // blanks and a 7. A gain wider than the column keeps its last digits.
      std::string count = "    " + std::to_string(entry.gain);
      rankings[t][k] = {std::string(entry.user.name.data(), ranking::kNameTextLength),
                        count.substr(count.size() - ranking::kCountTextLength)};
    }
  }
  return rankings;
}

std::string periodText(const history::PeriodRankings& period, platform::Date tonight) {
  // A period with no starting snapshot shows tonight's date. One day from December 23, 2026 reads
  // "1 day from 12-23-2026".
  return std::to_string(period.days) + (period.days == 1 ? " day" : " days") + " from " +
         dateText(period.since.value_or(tonight));
}

std::vector<std::string> plainBulletin(std::string_view boardTitle, std::string_view date,
                                       const ranking::Rankings& rankings) {
  std::vector<std::string> lines = {plainTitle(boardTitle, date), "", std::string(kHeaderLine),
                                    topRule()};
  for (int k = 0; k < kPrintedRows; ++k) {
    lines.push_back(plainRow(rankings[ranking::kTopCallers][k], rankings[ranking::kTopUploaders][k],
                             rankings[ranking::kTopDownloaders][k]));
  }
  lines.push_back(bottomRule());
  lines.push_back(std::string(kCreditLine));
  return lines;
}

void writePeriodBulletin(platform::FileTable& files, const config::Configuration& config,
                         const std::string& path, const std::vector<std::string>& otherHostPaths,
                         const history::PeriodRankings& period, platform::Date tonight) {
  const platform::ResolvedFile plain = files.resolve(path, loc::kPeriodPlainName);
  const platform::ResolvedFile colour = files.resolve(path + "C", loc::kPeriodColourName);
  std::vector<platform::ResolvedFile> taken = {
      files.resolve(config.bulletinPath, loc::kPeriodSameFile),
      files.resolve(config.bulletinPath + "C", loc::kPeriodSameFile),
      files.resolve(config.userFilePath, loc::kPeriodSameFile),
      files.resolve(config::kConfigFileName, loc::kPeriodSameFile)};
  for (const std::string& other : otherHostPaths) taken.push_back(files.lookUpHostPath(other));
  // The two outputs are compared with each other as well as with the files in the list, since two
  // different names can lead to one file.
  bool clash = platform::sameResolvedFile(plain, colour);
  for (const platform::ResolvedFile& other : taken) {
    clash = clash || platform::sameResolvedFile(plain, other) ||
            platform::sameResolvedFile(colour, other);
  }
  if (clash) throw RunFailure(FailureCode::kFileAlreadyOpen, loc::kPeriodSameFile);

  // From here on the paths are known to be distinct; a clash has thrown before anything was
  // opened.
  const ranking::Rankings rankings = periodTables(period);
  const std::string date = periodText(period, tonight);
  std::string plainBytes;
  for (const std::string& line : plainBulletin(config.boardTitle, date, rankings)) {
    // Lines end in CR LF here, unlike the web page and the data, which use LF.
    plainBytes += line + "\r\n";
  }
  std::string colourBytesAll;
  for (const ColourLine& line : colourBulletin(config.boardTitle, date, rankings)) {
    colourBytesAll += colourBytes(line) + "\r\n";
  }
  // Opens the resolved file that was compared above, not the path again, so the check and the
  // write concern the same file.
  files.openOutput(kPeriodNumber, plain, loc::kPeriodOpenPlain, platform::Replace::kWhole);
  files.write(kPeriodNumber, plainBytes, loc::kPeriodWritePlain);
  files.close(kPeriodNumber, loc::kPeriodWritePlain);
  files.openOutput(kPeriodNumber, colour, loc::kPeriodOpenColour, platform::Replace::kWhole);
  files.write(kPeriodNumber, colourBytesAll, loc::kPeriodWriteColour);
  files.close(kPeriodNumber, loc::kPeriodWriteColour);
}

}  // namespace ranklist::bulletin
