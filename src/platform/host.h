#pragma once
// The host stand-ins of a real run, chosen once at start.

#include <memory>

#include "platform/clock.h"
#include "platform/command_runner.h"
#include "platform/screen.h"
#include "platform/stop_output.h"

namespace ranklist::platform {

struct Host {
  std::unique_ptr<ScreenSink> sink;  // terminal when stdout is one, else redirected
  std::unique_ptr<Clock> clock;
  std::unique_ptr<CommandRunner> commands;
  std::unique_ptr<StopOutput> stopOutput;
};

Host makeHost();

}  // namespace ranklist::platform
