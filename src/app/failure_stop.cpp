#include "app/failure_stop.h"

#include "runtime/locations.h"

namespace ranklist::app {

int failStop(const RunFailure& failure, platform::FileTable& files, platform::Screen& screen,
             platform::StopOutput& output, std::string_view diagnosis) {
  screen.flush();  // what the screen was given comes before the report
  output.write(formatReport(failure.code(), failure.location()));
  files.abandonReplacements();  // a failed run puts no new bulletin in place
  for (int number = 1; number <= platform::kFileNumbers; ++number) {
    try {
      files.close(number, loc::failStopClose(number));
    } catch (const RunFailure& closing) {
      output.write(formatReport(closing.code(), closing.location()));
    }
  }
  if (output.interactive()) {
    output.write("\r\n");
    output.write(kClosingLine);
    output.pause();
    output.write("\r\n");
  }
  // After the closing line, on the rows below it: the failure screen stays the report, a
  // blank row and the closing line, however long the diagnosis is.
  if (!diagnosis.empty()) output.writeError(diagnosis);
  screen.finish();
  return static_cast<int>(failure.code());
}

}  // namespace ranklist::app
