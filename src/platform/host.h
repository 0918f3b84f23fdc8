#pragma once
// The host stand-ins of a real run, chosen once at start.

#include <memory>
#include <string>

#include "platform/clock.h"
#include "platform/command_runner.h"
#include "platform/screen.h"
#include "runtime/failure_stop.h"

namespace ranklist::platform {

struct Host {
  std::unique_ptr<ScreenSink> sink;  // terminal when stdout is one, else redirected
  std::unique_ptr<Clock> clock;
  std::unique_ptr<CommandRunner> commands;
  std::unique_ptr<StopOutput> stopOutput;
};

Host makeHost();

// The folder that holds the running program.
std::string programDirectory();

}  // namespace ranklist::platform
