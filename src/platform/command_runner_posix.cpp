#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/command_runner.h"

extern char** environ;

namespace ranklist::platform {

namespace {

// Where the shell looks when the environment has no PATH.
constexpr const char* kDefaultPath = "/usr/local/bin:/usr/bin:/bin";

// The environment of the child: ours, with the program's folder last on PATH,
// so the bundled sorter serves when no other is found. Every existing PATH
// element stays, an empty one (the current folder) included.
std::vector<std::string> childEnvironment(const std::string& programDirectory) {
  std::vector<std::string> entries;
  bool sawPath = false;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    std::string text = *entry;
    if (text.starts_with("PATH=")) {
      sawPath = true;
      text += ":" + programDirectory;
    }
    entries.push_back(std::move(text));
  }
  if (!sawPath) entries.push_back(std::string("PATH=") + kDefaultPath + ":" + programDirectory);
  return entries;
}

// The null-ended pointer array that the spawn calls take.
std::vector<char*> pointers(std::vector<std::string>& texts) {
  std::vector<char*> list;
  list.reserve(texts.size() + 1);
  for (std::string& text : texts) list.push_back(text.data());
  list.push_back(nullptr);
  return list;
}

class HostCommandRunner : public CommandRunner {
 public:
  explicit HostCommandRunner(std::string programDirectory)
      : programDirectory_(std::move(programDirectory)) {}

  void run(std::string_view command, Location location) override {
    if (command.size() > kMaxCommandText) {
      throw RunFailure(FailureCode::kIllegalFunctionCall, location);
    }
    const char* comspec = std::getenv("COMSPEC");
    std::vector<std::string> args;
    if (comspec != nullptr) {
      args = {comspec, "/C", std::string(command)};
    } else {
      args = {"/bin/sh", "-c", std::string(command)};
    }
    std::vector<std::string> env = childEnvironment(programDirectory_);
    std::vector<char*> argv = pointers(args);
    std::vector<char*> envp = pointers(env);

    // glibc's posix_spawn reports a failed exec (missing, not executable, not
    // a program) as its result, so a processor that cannot start is seen here.
    // We ignore SIGPIPE ourselves; the child gets the default action back.
    posix_spawnattr_t attributes;
    ::posix_spawnattr_init(&attributes);
    sigset_t defaults;
    ::sigemptyset(&defaults);
    ::sigaddset(&defaults, SIGPIPE);
    ::posix_spawnattr_setsigdefault(&attributes, &defaults);
    ::posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    pid_t child = 0;
    int error =
        comspec != nullptr
            ? ::posix_spawnp(&child, argv[0], nullptr, &attributes, argv.data(), envp.data())
            : ::posix_spawn(&child, argv[0], nullptr, &attributes, argv.data(), envp.data());
    ::posix_spawnattr_destroy(&attributes);
    if (error != 0) {
      throw RunFailure(
          error == ENOMEM ? FailureCode::kOutOfMemory : FailureCode::kIllegalFunctionCall,
          location);
    }
    // The exit status is never asked for; only the end of the child matters.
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
