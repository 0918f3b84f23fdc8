// The process calls of a POSIX host (platform/host_process.h): posix_spawn and
// waitpid, the environment, and /bin/sh as the default processor.

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/host_process.h"

extern char** environ;

namespace ranklist::platform {

namespace {

// The null-ended pointer array that the spawn calls take.
std::vector<char*> pointers(std::vector<std::string>& texts) {
  std::vector<char*> list;
  list.reserve(texts.size() + 1);
  for (std::string& text : texts) list.push_back(text.data());
  list.push_back(nullptr);
  return list;
}

}  // namespace

ShellDefaults hostShellDefaults() {
  return ShellDefaults{"/bin/sh", "-c", "/usr/local/bin:/usr/bin:/bin", ':', false};
}

std::optional<std::string> hostVariable(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

// The shell searches PATH alone: the text goes as it is.
CommandText hostCommandText(std::string_view command, const std::vector<std::string>&) {
  return CommandText{std::string(command), std::nullopt};
}

std::vector<std::string> hostEnvironment() {
  std::vector<std::string> entries;
  for (char** entry = environ; *entry != nullptr; ++entry) entries.emplace_back(*entry);
  return entries;
}

void spawnAndWait(const ProcessStart& start, Location location) {
  std::vector<std::string> args = start.arguments;
  std::vector<std::string> env = start.environment;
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
  int error = start.searchPath
                  ? ::posix_spawnp(&child, argv[0], nullptr, &attributes, argv.data(), envp.data())
                  : ::posix_spawn(&child, argv[0], nullptr, &attributes, argv.data(), envp.data());
  ::posix_spawnattr_destroy(&attributes);
  if (error != 0) {
    throw RunFailure(
        error == ENOMEM ? FailureCode::kOutOfMemory : FailureCode::kIllegalFunctionCall, location);
  }
  // The exit status is never asked for; only the end of the child matters.
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
}

}  // namespace ranklist::platform
