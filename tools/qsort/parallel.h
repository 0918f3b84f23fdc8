#pragma once

// Cutting a loop over [0, count) into consecutive parts that run at once, on the calling
// thread and on a pool of worker threads started the first time they are needed and kept
// for the life of the process (starting threads anew for every step costs more than the
// smaller steps take). The sorter uses it for work that is one pass over many independent
// items: reading the file, finding the line ends, extracting key digits, the radix passes.

#include <algorithm>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "host.h"

namespace ranklist::qsort {

// How many parts to cut `count` items into: at most `threads`, with at least `minPerPart`
// items in each, and always at least one.
inline std::size_t partCount(std::size_t count, std::size_t minPerPart, unsigned threads) {
  return std::clamp<std::size_t>(count / std::max<std::size_t>(minPerPart, 1), 1,
                                 std::max(threads, 1u));
}

// Calls work(part, first, last) once for each of `parts` consecutive ranges covering
// [0, count): part 0 on the calling thread, the others on the pool's workers. Returns when
// all are done; rethrows the first exception any part threw. A call made while the pool is
// busy (from inside a part, or from another thread) runs its parts one after another on
// its own thread instead.
template <class Work>
void forEachPart(std::size_t count, std::size_t parts, Work&& work);

// The workers behind forEachPart.
class WorkerPool {
 public:
  static WorkerPool& shared() {
    static WorkerPool pool;
    return pool;
  }
  ~WorkerPool();

  // Runs part(0) on the calling thread and part(1) ... part(parts - 1) on workers, and
  // returns when all are done; false, running nothing, when the pool is busy. `part` must
  // not throw.
  bool run(std::size_t parts, const std::function<void(std::size_t)>& part);

 private:
  void serve(std::size_t worker);

  std::mutex mutex_;
  std::condition_variable started_;
  std::condition_variable finished_;
  std::vector<std::thread> workers_;
  const std::function<void(std::size_t)>* part_ = nullptr;  // the job being run, if any
  std::size_t parts_ = 0;
  std::size_t unfinished_ = 0;  // parts handed to workers and not yet done
  std::uint64_t job_ = 0;       // counts the jobs, so each worker takes each once
  bool stopping_ = false;
};

// ---- Inline implementation ----

inline WorkerPool::~WorkerPool() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  started_.notify_all();
  for (std::thread& worker : workers_) worker.join();
}

inline bool WorkerPool::run(std::size_t parts, const std::function<void(std::size_t)>& part) {
  {
    std::lock_guard lock(mutex_);
    if (part_ != nullptr) return false;
    // A worker that cannot be started leaves its parts to the calling thread. Workers start
    // with the stop signals blocked (host.h), so they always reach the main thread.
    try {
      // Room first: a started thread that could not be stored would end the process.
      workers_.reserve(parts - 1);
      while (workers_.size() + 1 < parts) {
        workers_.push_back(startWorkerThread([this, worker = workers_.size()] { serve(worker); }));
      }
    } catch (const std::system_error&) {
      if (workers_.empty()) return false;
    }
    part_ = &part;
    parts_ = parts;
    unfinished_ = std::min(parts - 1, workers_.size());
    ++job_;
  }
  started_.notify_all();
  part(0);
  for (std::size_t left = workers_.size() + 1; left < parts; ++left) part(left);
  std::unique_lock lock(mutex_);
  finished_.wait(lock, [&] { return unfinished_ == 0; });
  part_ = nullptr;
  return true;
}

inline void WorkerPool::serve(std::size_t worker) {
  std::uint64_t done = 0;
  std::unique_lock lock(mutex_);
  for (;;) {
    started_.wait(lock, [&] { return stopping_ || (part_ != nullptr && job_ != done); });
    if (stopping_) return;
    done = job_;
    if (worker + 1 >= parts_) continue;
    const std::function<void(std::size_t)>& part = *part_;
    lock.unlock();
    part(worker + 1);
    lock.lock();
    if (--unfinished_ == 0) finished_.notify_one();
  }
}

template <class Work>
void forEachPart(std::size_t count, std::size_t parts, Work&& work) {
  std::vector<std::exception_ptr> errors(parts);
  const std::function<void(std::size_t)> runPart = [&](std::size_t part) {
    try {
      work(part, count * part / parts, count * (part + 1) / parts);
    } catch (...) {
      errors[part] = std::current_exception();
    }
  };
  if (parts < 2 || !WorkerPool::shared().run(parts, runPart)) {
    for (std::size_t part = 0; part < parts; ++part) runPart(part);
  }
  for (const std::exception_ptr& error : errors) {
    if (error) std::rethrow_exception(error);
  }
}

}  // namespace ranklist::qsort
