/*
 * Turns the history file and tonight's snapshot into what the night needs from them: movement,
 * period rankings and the bytes of the next history. Reading comes first and changes no file; the
 * new bytes travel in NightHistory until writeNightHistory hands them to the file table. A path
 * clash, a failed read or a history that updateHistory finds a problem in ends the run by
 * exception before any result is returned.
 */
#include "history/night_history.h"

#include "history/history_file.h"
#include "runtime/locations.h"

namespace ranklist::history {

namespace {

constexpr int kHistoryNumber = 3;

// Refuses a history that is a bulletin, an input or one of `otherHostPaths`, before it is
// read: such a file is no history, and must not be taken for a damaged one.
void refuseClashes(platform::FileTable& files, const HistoryRequest& request,
                   const config::Configuration& config,
                   const std::vector<std::string>& otherHostPaths) {
  const platform::ResolvedFile file = files.lookUpHostPath(request.path);
  // The bulletin path with "C" appended counts as a bulletin too, so RANKS.TXT also bars
  // RANKS.TXTC.
  std::vector<platform::ResolvedFile> taken = {
      files.resolve(config.bulletinPath, loc::kHistorySameFile),
      files.resolve(config.bulletinPath + "C", loc::kHistorySameFile),
      files.resolve(config.userFilePath, loc::kHistorySameFile),
      files.resolve(config::kConfigFileName, loc::kHistorySameFile)};
  for (const std::string& other : otherHostPaths) taken.push_back(files.lookUpHostPath(other));
  for (const platform::ResolvedFile& other : taken) {
    if (platform::sameResolvedFile(file, other)) {
      throw RunFailure(FailureCode::kFileAlreadyOpen, loc::kHistorySameFile);
    }
  }
}

}  // namespace

NightHistory readNightHistory(platform::FileTable& files, const HistoryRequest& request,
                              const config::Configuration& config,
                              const std::vector<std::string>& otherHostPaths,
                              const Snapshot& tonight, const ranking::Rankings& rankings,
                              RunNotes& notes) {
  refuseClashes(files, request, config, otherHostPaths);
  const std::optional<std::string> old = files.readHostFile(request.path, loc::kHistoryRead);
  // A missing file (no value) and an empty one must stay apart here, since updateHistory below
  // gets an empty text for a missing file and would take both alike.
  if (old && old->empty()) {
    // An empty file is a history cut to nothing, or one made by hand: never taken as none.
    notes.historyProblem = "it is empty";
    throw RunFailure(FailureCode::kDeviceIoError, loc::kHistoryCheck);
  }
  HistoryUpdate update = updateHistory(old ? *old : std::string(), tonight, request.periodDays);
  if (!update.problem.empty()) {
    notes.historyProblem = update.problem;
    throw RunFailure(FailureCode::kDeviceIoError, loc::kHistoryCheck);
  }
  NightHistory night;
  // Borrowed from `update`, so it holds only while `update` lives; the results below keep the date
  // and rankings, not the pointer.
  const Snapshot* previous = update.previous.get();
  night.movement = movementOf(rankings, tonight, previous);
  if (previous) night.previousDate = previous->date;
  if (request.periodDays) {
    night.period = periodRankings(tonight, update.periodBase.get());
    // periodRankings is given only the base, not the length asked for, so the days are filled in
    // here.
    night.period->days = *request.periodDays;
  }
  night.bytes = std::move(update.bytes);
  return night;
}

void writeNightHistory(platform::FileTable& files, const HistoryRequest& request,
                       const NightHistory& night) {
  files.openHostOutput(kHistoryNumber, request.path, loc::kHistoryOpen, platform::Replace::kWhole);
  files.write(kHistoryNumber, night.bytes, loc::kHistoryWrite);
  // With kWhole this close does not finish the replacement while another whole output is open; the
  // file then waits for that group.
  files.close(kHistoryNumber, loc::kHistoryWrite);
}

}  // namespace ranklist::history
