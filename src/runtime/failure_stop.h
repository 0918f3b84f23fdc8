#pragma once
// The failure stop: the one way a failed run ends.
//
// It writes the report line on standard output, closes every open file
// (writing out their buffers; a close that fails is reported the same way and
// the rest are still closed), adds "Hit any key to return to system" when
// standard input and output are both terminals (without reading a key), and
// gives the exit status: the failure's code, so a failure never reads as
// success.

#include <string_view>

#include "runtime/failure.h"

namespace ranklist::platform {
class FileTable;
class Screen;
}  // namespace ranklist::platform

namespace ranklist {

// Where the failure stop writes, and what it asks of the host.
class StopOutput {
 public:
  virtual ~StopOutput() = default;
  virtual void write(std::string_view bytes) = 0;  // straight to standard output
  virtual bool interactive() = 0;                   // stdin and stdout both terminals
  virtual void pause() = 0;                         // the brief pause before the last line end
};

inline constexpr std::string_view kClosingLine = "Hit any key to return to system";

// Runs the failure stop for `failure`; returns the process exit status.
int failStop(const RunFailure& failure, platform::FileTable& files, platform::Screen& screen,
             StopOutput& output);

}  // namespace ranklist
