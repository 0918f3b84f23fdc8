#pragma once
// Runs one command line through the command processor and waits for it.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "runtime/failure.h"

namespace ranklist::platform {

// The longest command text the command processor takes.
inline constexpr std::size_t kMaxCommandText = 124;

class CommandRunner {
 public:
  virtual ~CommandRunner() = default;
  // Runs `command` and returns when it has ended; its exit status is not
  // asked for. Throws RunFailure "Illegal function call" for a text over
  // kMaxCommandText, which never reaches execute(), whatever the runner.
  void run(std::string_view command, Location location);
  // The program that the last command's first word was found as, where the host looks it
  // up itself ("" when nothing was found); nothing where the host does not tell.
  virtual std::optional<std::string> programFound() const { return std::nullopt; }

 protected:
  // Runs a command within the limit. Throws RunFailure "Illegal function
  // call" for a processor that cannot be started ("Out of memory" when the
  // host lacks the memory to start it).
  virtual void execute(std::string_view command, Location location) = 0;
};

// The host's runner: $COMSPEC with "/C", else the host's own processor.
// `programDirectory` is appended to the child's PATH so the bundled sorter serves.
std::unique_ptr<CommandRunner> makeHostCommandRunner(std::string programDirectory);

}  // namespace ranklist::platform
