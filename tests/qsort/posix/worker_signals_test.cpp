// The worker pool's threads never take a stop signal: they start with SIGINT, SIGTERM, SIGHUP
// and SIGQUIT blocked, so the signal reaches the main thread, which blocks them while the
// temporary file is created and named. The calling thread keeps its own mask.

#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>

#include <cstddef>
#include <mutex>
#include <thread>
#include <vector>

#include "parallel.h"

namespace ranklist::qsort {
namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

sigset_t currentMask() {
  sigset_t mask;
  ::pthread_sigmask(SIG_BLOCK, nullptr, &mask);
  return mask;
}

TEST(QsortWorkerSignals, WorkersStartWithTheStopSignalsBlockedAndTheCallerKeepsItsMask) {
  const sigset_t before = currentMask();
  for (int stop : kStopSignals) ASSERT_EQ(::sigismember(&before, stop), 0) << stop;
  // Enough parts that the pool starts new workers here, whatever earlier tests left running.
  constexpr std::size_t kParts = 12;
  std::mutex mutex;
  std::vector<std::pair<std::thread::id, sigset_t>> seen;
  forEachPart(kParts, kParts, [&](std::size_t, std::size_t, std::size_t) {
    const sigset_t mask = currentMask();
    std::lock_guard lock(mutex);
    seen.emplace_back(std::this_thread::get_id(), mask);
  });
  ASSERT_EQ(seen.size(), kParts);
  std::size_t onWorkers = 0;
  for (const auto& [thread, mask] : seen) {
    const bool caller = thread == std::this_thread::get_id();
    if (!caller) ++onWorkers;
    for (int stop : kStopSignals) {
      EXPECT_EQ(::sigismember(&mask, stop), caller ? 0 : 1)
          << "signal " << stop << (caller ? " on the calling thread" : " on a worker");
    }
  }
  EXPECT_GT(onWorkers, 0u);
  const sigset_t after = currentMask();
  for (int stop : kStopSignals) EXPECT_EQ(::sigismember(&after, stop), 0) << stop;
}

}  // namespace
}  // namespace ranklist::qsort
