// ranklist: writes the Top User Bulletin of a board. --help, -h, /? and --version show a
// text and stop before anything else is done; -C DIR enters DIR first; any argument it does
// not know is ignored. After a failure report, one line on standard error says why.

#include <cstdio>
#include <exception>
#include <string_view>
#include <vector>

#include "app/diagnosis.h"
#include "app/failure_stop.h"
#include "app/help_text.h"
#include "app/options.h"
#include "app/run_sequence.h"
#include "platform/host.h"
#include "platform/working_folder.h"
#include "runtime/locations.h"

namespace {
constexpr int kInternalFault = 255;
constexpr int kUsageError = 2;

std::optional<ranklist::history::HistoryRequest> historyRequest(
    const ranklist::app::Options& options) {
  if (!options.historyPath) return std::nullopt;
  return ranklist::history::HistoryRequest{*options.historyPath, options.periodDays,
                                           options.periodBulletinPath};
}

void writeError(std::string_view line) {
  std::fwrite(line.data(), 1, line.size(), stderr);
  std::fflush(stderr);
}
}  // namespace

int main(int argc, char** argv) {
  using namespace ranklist;
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  if (const auto text = app::requestedText(args)) {
    const bool written = std::fwrite(text->data(), 1, text->size(), stdout) == text->size();
    return written && std::fflush(stdout) == 0 ? 0 : 1;
  }
  const app::Options options = app::parseOptions(args);
  if (!options.usageError.empty()) {
    writeError(options.usageError);
    return kUsageError;
  }
  for (const std::string& folder : options.folders) {
    if (const auto reason = platform::enterFolder(folder)) {
      writeError(app::folderError(folder, *reason));
      return kUsageError;
    }
  }
  platform::Host host = platform::makeHost();
  platform::Screen screen(host.sink.get());
  platform::FileTable files;
  RunNotes notes;
  try {
    // Before anything is opened: a run of root's in another user's board folder is his.
    if (const auto owner = platform::actAsFolderOwner()) {
      notes.folderOwner = *owner;
      throw RunFailure(FailureCode::kPermissionDenied, loc::kStartIdentity);
    }
    app::runBulletinGenerator(files, screen, *host.clock, *host.commands,
                              {options.htmlPath, options.jsonPath, options.fragmentPath},
                              historyRequest(options), notes);
  } catch (const RunFailure& failure) {
    notes.sorterFound = host.commands->programFound();
    return app::failStop(failure, files, screen, *host.stopOutput,
                         app::diagnosis(failure, notes, files));
  } catch (const std::exception&) {
    screen.flush();
    host.stopOutput->write("\r\nrun-time error 255 internal fault\r\n");
    return kInternalFault;
  }
  screen.finish();
  return 0;
}
