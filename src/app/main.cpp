// ranklist: writes the Top User Bulletin of a board. Takes no arguments.

#include <exception>

#include "app/failure_stop.h"
#include "app/run_sequence.h"
#include "platform/host.h"

namespace {
constexpr int kInternalFault = 255;
}

int main() {
  using namespace ranklist;
  platform::Host host = platform::makeHost();
  platform::Screen screen(host.sink.get());
  platform::FileTable files;
  try {
    app::runBulletinGenerator(files, screen, *host.clock, *host.commands);
  } catch (const RunFailure& failure) {
    return app::failStop(failure, files, screen, *host.stopOutput);
  } catch (const std::exception&) {
    screen.flush();
    host.stopOutput->write("\r\nrun-time error 255 internal fault\r\n");
    return kInternalFault;
  }
  screen.finish();
  return 0;
}
