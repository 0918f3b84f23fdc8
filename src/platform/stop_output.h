#pragma once
// Where the failure stop writes, and what it asks of the host.

#include <cstdio>
#include <string_view>

namespace ranklist::platform {

class StopOutput {
 public:
  virtual ~StopOutput() = default;
  virtual void write(std::string_view bytes) = 0;  // straight to standard output
  virtual bool interactive() = 0;                  // stdin and stdout both terminals
  virtual void pause() = 0;                        // the brief pause before the last line end
  // Straight to standard error, which schedulers keep (the same stream on every host).
  virtual void writeError(std::string_view bytes) {
    std::fwrite(bytes.data(), 1, bytes.size(), stderr);
    std::fflush(stderr);
  }
};

}  // namespace ranklist::platform
