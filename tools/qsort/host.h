#pragma once

// What the sorter's core asks of the host, implemented once per host (posix/host_posix.cpp,
// windows/host_windows.cpp): memory for large tables and the start of a worker thread. The
// core itself makes no host calls.

#include <cstddef>
#include <functional>
#include <thread>

namespace ranklist::qsort {

// A block of `bytes` (never zero) bytes, uninitialised; throws std::bad_alloc. Large blocks
// are taken from the host on their own and offered huge pages where the host has them and
// the block holds at least one for each usable processor.
void* allocateBig(std::size_t bytes);
// Gives back a block from allocateBig with the same `bytes`.
void releaseBig(void* block, std::size_t bytes) noexcept;

// How many processors this process may run on (its affinity, not the machine's count), at
// least 1.
unsigned usableProcessors();

// Starts a thread running `body`. Where the host has signals, the thread starts with the stop
// signals blocked, so only the main thread takes them: a stop signal then cannot arrive
// between the creation of the temporary file and the recording of its name (which the main
// thread does with them blocked), and the file cannot be left behind. Throws
// std::system_error when no thread can be started.
std::thread startWorkerThread(std::function<void()> body);

}  // namespace ranklist::qsort
