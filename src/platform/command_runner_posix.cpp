#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/command_runner.h"

extern char** environ;

namespace ranklist::platform {

namespace {

constexpr const char* kDefaultPath = "/usr/local/bin:/usr/bin:/bin";

// The environment of the child: ours, with the program's folder last on PATH.
std::vector<std::string> childEnvironment(const std::string& programDirectory) {
  std::vector<std::string> entries;
  bool sawPath = false;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    std::string text = *entry;
    if (text.rfind("PATH=", 0) == 0) {
      sawPath = true;
      text += (text.size() > 5 ? ":" : "") + programDirectory;
    }
    entries.push_back(std::move(text));
  }
  if (!sawPath) entries.push_back(std::string("PATH=") + kDefaultPath + ":" + programDirectory);
  return entries;
}

class HostCommandRunner : public CommandRunner {
 public:
  explicit HostCommandRunner(std::string programDirectory)
      : programDirectory_(std::move(programDirectory)) {}

  void run(std::string_view command, Location location) override {
    if (command.size() > kMaxCommandText) {
      throw RunFailure(FailureCode::kIllegalFunctionCall, location);
    }
    std::string text(command);
    const char* comspec = std::getenv("COMSPEC");
    std::vector<std::string> args;
    if (comspec != nullptr) {
      args = {comspec, "/C", text};
    } else {
      args = {"/bin/sh", "-c", text};
    }
    std::vector<char*> argv;
    for (auto& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    std::vector<std::string> env = childEnvironment(programDirectory_);
    std::vector<char*> envp;
    for (auto& entry : env) envp.push_back(entry.data());
    envp.push_back(nullptr);

    pid_t child = 0;
    int error = comspec != nullptr
                    ? ::posix_spawnp(&child, argv[0], nullptr, nullptr, argv.data(), envp.data())
                    : ::posix_spawn(&child, argv[0], nullptr, nullptr, argv.data(), envp.data());
    if (error != 0) {
      throw RunFailure(error == ENOMEM ? FailureCode::kOutOfMemory
                                       : FailureCode::kIllegalFunctionCall,
                       location);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
  }

 private:
  std::string programDirectory_;
};

}  // namespace

std::unique_ptr<CommandRunner> makeHostCommandRunner(std::string programDirectory) {
  return std::make_unique<HostCommandRunner>(std::move(programDirectory));
}

}  // namespace ranklist::platform
