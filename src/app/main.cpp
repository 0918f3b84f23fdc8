// ranklist: writes the Top User Bulletin of a board. Ignores its arguments, except that
// --help, -h, /? and --version show a text and stop before anything else is done.

#include <cstdio>
#include <exception>
#include <string_view>
#include <vector>

#include "app/failure_stop.h"
#include "app/help_text.h"
#include "app/run_sequence.h"
#include "platform/host.h"

namespace {
constexpr int kInternalFault = 255;
}

int main(int argc, char** argv) {
  using namespace ranklist;
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  if (const auto text = app::requestedText(args)) {
    const bool written = std::fwrite(text->data(), 1, text->size(), stdout) == text->size();
    return written && std::fflush(stdout) == 0 ? 0 : 1;
  }
  platform::Host host = platform::makeHost();
  platform::Screen screen(host.sink.get());
  platform::FileTable files;
  try {
    app::runBulletinGenerator(files, screen, *host.clock, *host.commands, {});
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
