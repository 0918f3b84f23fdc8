/*
 * Keeps two fixed tables, paths to unlink and descriptors to truncate, which the run fills and a
 * signal handler reads. The first entry noted installs the handler. An entry's data is written
 * before its used flag is set, and forgetting only clears the flag, which frees the slot for
 * reuse.
 */
#include "platform/posix/stop_cleanup_posix.h"

#include <limits.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <csignal>
#include <cstring>

namespace ranklist::platform {

namespace {

// Two bulletins a run; room for a few more.
constexpr int kSlots = 8;

struct Slot {
  volatile std::sig_atomic_t used = 0;
  char path[PATH_MAX] = {};
};

Slot slots[kSlots];

struct Reserved {
  volatile std::sig_atomic_t used = 0;
  int fd = -1;
  off_t length = 0;
};
Reserved reserved[kSlots];
constexpr std::array<int, 4> kStopSignals = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};
bool installed = false;

extern "C" void removeBesideAndStop(int signal) {
  for (Slot& slot : slots) {
    if (slot.used != 0) ::unlink(slot.path);
  }
  for (Reserved& file : reserved) {
    if (file.used != 0) [[maybe_unused]]
      const int cut = ::ftruncate(file.fd, file.length);
  }
  // The default action, so the run's parent sees it ended by this signal.
  struct sigaction plain = {};
  // The signal stays blocked while its handler runs, so the raise below leaves it pending and it
  // ends the process once the handler returns.
  plain.sa_handler = SIG_DFL;
  ::sigemptyset(&plain.sa_mask);
  ::sigaction(signal, &plain, nullptr);
  ::raise(signal);
}

void installHandlers() {
  installed = true;
  struct sigaction handler = {};
  handler.sa_handler = removeBesideAndStop;
  ::sigemptyset(&handler.sa_mask);
  // Blocks the other stop signals during the cleanup, so a SIGTERM after a SIGINT cannot interrupt
  // it halfway.
  for (int signal : kStopSignals) ::sigaddset(&handler.sa_mask, signal);
  for (int signal : kStopSignals) {
    struct sigaction previous = {};
    if (::sigaction(signal, nullptr, &previous) != 0 || previous.sa_handler == SIG_IGN) continue;
    ::sigaction(signal, &handler, nullptr);
  }
}

}  // namespace

void rememberBeside(const std::string& path) {
  // The terminating zero needs a byte too, so the longest path kept is PATH_MAX - 1 bytes.
  if (path.size() >= PATH_MAX) return;
  if (!installed) installHandlers();
  for (Slot& slot : slots) {
    if (slot.used != 0) continue;
    std::memcpy(slot.path, path.c_str(), path.size() + 1);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    slot.used = 1;  // only now may the handler read the name
    return;
  }
}

void rememberReserved(int fd, long long length) {
  if (!installed) installHandlers();
  for (Reserved& file : reserved) {
    if (file.used != 0) continue;
    file.fd = fd;
    file.length = static_cast<off_t>(length);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    file.used = 1;
    return;
  }
}

// Call this before closing fd: the number can be reused, and a signal would then cut the wrong
// file.
void forgetReserved(int fd) {
  for (Reserved& file : reserved) {
    if (file.used != 0 && file.fd == fd) file.used = 0;
  }
}

void forgetBeside(const std::string& path) {
  for (Slot& slot : slots) {
    if (slot.used != 0 && path == slot.path) slot.used = 0;
  }
}

}  // namespace ranklist::platform
