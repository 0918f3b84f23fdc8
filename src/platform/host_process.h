#pragma once
// The host's process calls under the command runner (platform/command_runner.cpp
// holds its rules), implemented by each host folder.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/failure.h"

namespace ranklist::platform {

// The host's own conventions for starting a command processor.
struct ShellDefaults {
  std::string processor;    // run when COMSPEC is not set
  std::string option;       // that processor's "run this text" option
  std::string defaultPath;  // where it looks when the environment has no PATH
  char pathSeparator;       // between PATH elements
  bool namesIgnoreCase;     // whether "Path" names PATH
};

// One start of a process: its arguments (the program first), whether the
// program is looked for on PATH, and its whole environment ("NAME=value").
struct ProcessStart {
  std::vector<std::string> arguments;
  bool searchPath = false;
  std::vector<std::string> environment;
};

ShellDefaults hostShellDefaults();

// An environment variable of this process, or nothing when it is not set.
std::optional<std::string> hostVariable(const std::string& name);

// This process's environment, "NAME=value" each.
std::vector<std::string> hostEnvironment();

// A command text as the host's processor is to be given it. A host whose processor looks in
// the current folder before PATH (cmd.exe, where the board folder is current) looks the
// text's first word up itself, on the PATH of `environment` alone, and hands the processor
// the program found by its full path; `found` then names it ("" when none was, and the text
// goes as written). Elsewhere the text goes as it is and `found` is not set.
struct CommandText {
  std::string text;
  std::optional<std::string> found;
};
CommandText hostCommandText(std::string_view command, const std::vector<std::string>& environment);

// Starts the process and waits for its end, ignoring its status. Throws
// RunFailure "Out of memory" when the host lacks the memory to start it,
// "Illegal function call" when it cannot be started otherwise.
void spawnAndWait(const ProcessStart& start, Location location);

}  // namespace ranklist::platform
