// The POSIX file calls where only a POSIX host shows the case: FIFOs, sockets and devices
// where a file should be, the lock's bounded wait and its holder, a file size limit.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "platform/host_files.h"
#include "test_support.h"

namespace ranklist::platform {
namespace {

using ranklist::testing::FileSizeLimit;
using ranklist::testing::ScratchDir;
using ranklist::testing::writeFile;

constexpr Location kHere{9, 9};

// Makes a socket named `path` (bound, then closed: the name stays).
void makeSocket(const std::string& path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un address = {};
  address.sun_family = AF_UNIX;
  ASSERT_LT(path.size(), sizeof address.sun_path);
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  ::close(fd);
}

// Every open of a file for the run refuses a FIFO, a socket and a device with "Device
// unavailable" at once, and the lock takes none of them. Should an open wait (a FIFO waits
// for its other end), the test opens that end itself after ten seconds, so it ends, failing.
TEST(PosixHostFiles, OnlyPlainFilesAreOpenedAndNoneWaits) {
  ScratchDir dir;
  ASSERT_EQ(::mkfifo((dir / "FIFO").c_str(), 0666), 0);
  makeSocket(dir / "SOCKET");
  ASSERT_EQ(::symlink("/dev/null", (dir / "DEVICE").c_str()), 0);
  auto host = makeHostFiles();
  // Each open gives what it came to: the failure's message, "opened", or the lock's state.
  using Open = std::function<std::string(const std::string&)>;
  auto failing = [](std::function<void()> open) {
    try {
      open();
    } catch (const RunFailure& failure) {
      return std::string(messageText(failure.code()));
    }
    return std::string("opened");
  };
  std::string beside;
  HostHandle held;
  const std::vector<std::tuple<const char*, Open, std::string>> opens = {
      {"reading",
       [&](const std::string& p) { return failing([&] { host->openForReading(p, kHere); }); },
       "Device unavailable"},
      {"records",
       [&](const std::string& p) { return failing([&] { host->openForRecords(p, kHere); }); },
       "Device unavailable"},
      {"truncate",
       [&](const std::string& p) {
         return failing([&] { host->openForWriting(p, Replace::kTruncate, kHere); });
       },
       "Device unavailable"},
      {"fresh",
       [&](const std::string& p) {
         return failing([&] { host->openForWriting(p, Replace::kFresh, kHere); });
       },
       "Device unavailable"},
      {"whole",
       [&](const std::string& p) {
         return failing([&] { host->openReplacement(p, beside, kHere); });
       },
       "Device unavailable"},
      {"the lock",
       [&](const std::string& p) {
         return std::string(
             host->lockExclusive(p, held, std::chrono::seconds(1)) == LockState::kNone ? "no lock"
                                                                                       : "locked");
       },
       "no lock"},
  };
  for (const char* name : {"FIFO", "SOCKET", "DEVICE"}) {
    for (const auto& [kind, open, expected] : opens) {
      SCOPED_TRACE(std::string(name) + " for " + kind);
      std::packaged_task<std::string()> task([&, open = open] { return open(dir / name); });
      std::future<std::string> result = task.get_future();
      std::thread worker(std::move(task));
      if (result.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
        ADD_FAILURE() << "the open waited";
        const int end = ::open((dir / "FIFO").c_str(), O_RDWR | O_NONBLOCK);
        worker.join();
        ::close(end);
        continue;
      }
      worker.join();
      EXPECT_EQ(result.get(), expected);
    }
  }
  EXPECT_EQ(ranklist::testing::readFile(dir / "DEVICE"), "");
}

// Another holder keeps the lock past the patience: kBusy at its end (not before), the
// holder named as this process; once let go of, the lock is taken.
TEST(PosixHostFiles, ALockWaitEndsAtItsPatienceAndNamesTheHolder) {
  ScratchDir dir;
  writeFile(dir / "RANKLIST.CFG", "Board\r\n");
  // The lock is the folder's; a reader's lock of it is enough to hold it.
  const int other = ::open(dir.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(other, 0);
  ASSERT_EQ(::flock(other, LOCK_SH), 0);
  auto host = makeHostFiles();
  HostHandle held;
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(host->lockExclusive(dir / "RANKLIST.CFG", held, std::chrono::milliseconds(300)),
            LockState::kBusy);
  const auto waited = std::chrono::steady_clock::now() - start;
  EXPECT_GE(waited, std::chrono::milliseconds(300));
  EXPECT_LT(waited, std::chrono::seconds(10));
  const std::string holder = host->lockHolder(dir / "RANKLIST.CFG");
  EXPECT_EQ(holder.rfind("process " + std::to_string(::getpid()), 0), 0u) << holder;
  std::thread letGo([other] {
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    ::close(other);
  });
  EXPECT_EQ(host->lockExclusive(dir / "RANKLIST.CFG", held, std::chrono::seconds(20)),
            LockState::kHeld);
  letGo.join();
  host->release(held);
}

// An editor saves RANKLIST.CFG by renaming a new file over it; two boards' nodes rename
// their own into one folder. The lock holds through both: a second run still waits.
TEST(PosixHostFiles, TheLockHoldsWhateverBecomesOfTheFilesName) {
  ScratchDir dir;
  writeFile(dir / "RANKLIST.CFG", "Board\r\n");
  auto host = makeHostFiles();
  HostHandle first;
  ASSERT_EQ(host->lockExclusive(dir / "RANKLIST.CFG", first, std::chrono::seconds(1)),
            LockState::kHeld);
  writeFile(dir / "RANKLIST.NEW", "Saved\r\n");
  ASSERT_EQ(::rename((dir / "RANKLIST.NEW").c_str(), (dir / "RANKLIST.CFG").c_str()), 0);
  HostHandle second;
  EXPECT_EQ(host->lockExclusive(dir / "RANKLIST.CFG", second, std::chrono::milliseconds(100)),
            LockState::kBusy);
  host->release(first);
  EXPECT_EQ(host->lockExclusive(dir / "RANKLIST.CFG", second, std::chrono::seconds(1)),
            LockState::kHeld);
  host->release(second);
}

// A write past the process's file size limit is "Disk full": the host's file calls ignore
// SIGXFSZ, which would otherwise end the process.
TEST(PosixHostFiles, AFileSizeLimitIsADiskFull) {
  ScratchDir dir;
  auto host = makeHostFiles();
  const HostHandle file = host->openForWriting(dir / "BIG", Replace::kTruncate, kHere);
  {
    const FileSizeLimit limit(16);
    EXPECT_RUN_FAILURE(host->write(file, std::string(100, 'x'), kHere), FailureCode::kDiskFull);
  }
  host->release(file);
}

}  // namespace
}  // namespace ranklist::platform
