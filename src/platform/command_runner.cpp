#include "platform/command_runner.h"

#include <optional>
#include <vector>

#include "platform/host_process.h"
#include "platform/letter_case.h"

namespace ranklist::platform {

namespace {

// Whether `entry` ("NAME=value") sets the variable `name`.
bool setsVariable(std::string_view entry, std::string_view name, bool ignoreCase) {
  if (entry.size() <= name.size() || entry[name.size()] != '=') return false;
  const std::string_view set = entry.substr(0, name.size());
  return ignoreCase ? equalIgnoringCase(set, name) : set == name;
}

// The environment of the child: ours, with the program's folder last on PATH,
// so the bundled sorter serves when no other is found. Every existing PATH
// element stays, an empty one (the current folder) included.
std::vector<std::string> childEnvironment(std::vector<std::string> entries,
                                          const std::string& programDirectory,
                                          const ShellDefaults& shell) {
  bool sawPath = false;
  for (std::string& entry : entries) {
    if (setsVariable(entry, "PATH", shell.namesIgnoreCase)) {
      sawPath = true;
      entry += shell.pathSeparator + programDirectory;
    }
  }
  if (!sawPath) {
    entries.push_back("PATH=" + shell.defaultPath + shell.pathSeparator + programDirectory);
  }
  return entries;
}

class HostCommandRunner : public CommandRunner {
 public:
  explicit HostCommandRunner(std::string programDirectory)
      : programDirectory_(std::move(programDirectory)) {}

  std::optional<std::string> programFound() const override { return found_; }

 protected:
  // COMSPEC, looked for on PATH, with "/C" and the whole text; else the host's processor.
  void execute(std::string_view command, Location location) override {
    const ShellDefaults shell = hostShellDefaults();
    ProcessStart start;
    start.environment = childEnvironment(hostEnvironment(), programDirectory_, shell);
    CommandText text = hostCommandText(command, start.environment);
    found_ = std::move(text.found);
    if (std::optional<std::string> comspec = hostVariable("COMSPEC")) {
      start.arguments = {*comspec, "/C", std::move(text.text)};
      start.searchPath = true;
    } else {
      start.arguments = {shell.processor, shell.option, std::move(text.text)};
    }
    spawnAndWait(start, location);
  }

 private:
  std::string programDirectory_;
  std::optional<std::string> found_;
};

}  // namespace

void CommandRunner::run(std::string_view command, Location location) {
  if (command.size() > kMaxCommandText) {
    throw RunFailure(FailureCode::kIllegalFunctionCall, location);
  }
  execute(command, location);
}

std::unique_ptr<CommandRunner> makeHostCommandRunner(std::string programDirectory) {
  return std::make_unique<HostCommandRunner>(std::move(programDirectory));
}

}  // namespace ranklist::platform
