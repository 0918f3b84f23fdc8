// The console, clock and program folder of a POSIX host, and the host stand-ins of a run.

#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "platform/console_sinks.h"
#include "platform/host.h"

namespace ranklist::platform {

namespace {

// Writes everything to standard output, retrying short writes.
void writeStdout(std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t put = ::write(STDOUT_FILENO, bytes.data(), bytes.size());
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return;  // nowhere left to say anything
    bytes.remove_prefix(static_cast<std::size_t>(put));
  }
}

class SystemClock : public Clock {
 public:
  Date today() override {
    time_t now = ::time(nullptr);
    struct tm local;
    ::localtime_r(&now, &local);
    return Date{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
  }
  LocalTime now() override {
    time_t now = ::time(nullptr);
    struct tm local;
    ::localtime_r(&now, &local);
    return LocalTime{Date{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday}, local.tm_hour,
                     local.tm_min, local.tm_sec, static_cast<int>(local.tm_gmtoff / 60)};
  }
};

class HostStopOutput : public StopOutput {
 public:
  void write(std::string_view bytes) override { writeStdout(bytes); }
  bool interactive() override { return ::isatty(STDIN_FILENO) && ::isatty(STDOUT_FILENO); }
  void pause() override {
    struct timespec delay {
      1, 0
    };
    while (::nanosleep(&delay, &delay) != 0 && errno == EINTR) {
    }
  }
};

// The folder that holds the running program.
std::string programDirectory() {
  char path[PATH_MAX];
  ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return ".";
  std::string exe(path, static_cast<std::size_t>(length));
  std::size_t slash = exe.find_last_of('/');
  return slash == 0 ? "/" : exe.substr(0, slash);
}

}  // namespace

Host makeHost() {
  // A reader of our output that goes away (`ranklist | head`) must not kill
  // the run while bulletin files are half-written: output to it is dropped.
  ::signal(SIGPIPE, SIG_IGN);
  Host host;
  if (::isatty(STDOUT_FILENO)) {
    host.sink = makeTerminalSink(writeStdout);
  } else {
    host.sink = makeRedirectedSink(writeStdout);
  }
  host.clock = std::make_unique<SystemClock>();
  host.commands = makeHostCommandRunner(programDirectory());
  host.stopOutput = std::make_unique<HostStopOutput>();
  return host;
}

}  // namespace ranklist::platform
