#pragma once
// Shared helpers of the unit tests: scratch folders, file bytes, fakes for the
// host stand-ins, and the stand-ins of a whole run built from them.

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/resource.h>
#endif

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "config/configuration.h"
#include "platform/clock.h"
#include "platform/command_runner.h"
#include "platform/file_table.h"
#include "platform/screen.h"
#include "platform/stop_output.h"
#include "ranking/ranking_table.h"
#include "runtime/failure.h"
#include "runtime/run_notes.h"

namespace ranklist::testing {

// A folder of its own for one test: removed when the test passed, kept (and
// named in the output) when it failed.
class ScratchDir {
 public:
  ScratchDir() {
#ifdef _WIN32
    // No mkdtemp: a new folder of a random name, with "/" between names as the host lookup
    // writes them.
    std::random_device random;
    const std::filesystem::path base = std::filesystem::temp_directory_path();
    for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
      const std::filesystem::path candidate = base / ("ranklist-test." + std::to_string(random()));
      std::error_code error;
      if (std::filesystem::create_directory(candidate, error)) path_ = candidate.generic_string();
    }
#else
    std::string pattern =
        (std::filesystem::temp_directory_path() / "ranklist-test.XXXXXX").string();
    path_ = ::mkdtemp(pattern.data()) ? pattern : std::string();
#endif
  }
  ~ScratchDir() {
    if (::testing::Test::HasFailure()) {
      std::cerr << "scratch kept: " << path_ << "\n";
    } else {
      std::error_code ignored;
      std::filesystem::remove_all(path_, ignored);
    }
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::string& path() const { return path_; }
  std::string operator/(std::string_view name) const { return path_ + "/" + std::string(name); }

 private:
  std::string path_;
};

inline void writeFile(const std::string& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The tiny sorter of the tests: stable, greatest key first, the key taken
// from the command's "/-S:5" and compared as text, as the real sorter does.
inline void sortWorkFile(const std::string& path, const std::string& command) {
  const std::size_t column = std::stoul(command.substr(command.find("/-") + 2)) - 1;
  std::string bytes = readFile(path);
  std::vector<std::string> lines;
  for (std::size_t start = 0; start < bytes.size();) {
    std::size_t end = bytes.find("\r\n", start) + 2;
    lines.push_back(bytes.substr(start, end - start));
    start = end;
  }
  std::stable_sort(lines.begin(), lines.end(),
                   [column](const std::string& a, const std::string& b) {
                     return a.substr(column, 5) > b.substr(column, 5);
                   });
  std::string sorted;
  for (const std::string& line : lines) sorted += line;
  writeFile(path, sorted);
}

// Skips the rest of a test whose subject only a POSIX host has (symbolic links, hard links,
// /dev/full, several names differing only in letter case), saying which; the Windows build's
// own tests (tests/platform/windows) cover that host's counterparts.
#ifdef _WIN32
#define SKIP_WITHOUT_POSIX(reason) GTEST_SKIP() << "needs a POSIX host: " << (reason)
#else
#define SKIP_WITHOUT_POSIX(reason) static_cast<void>(0)
#endif

// A full disk for the files this process writes from now on, while it lives: every file is
// limited to `bytes` (the program's file calls ignore SIGXFSZ, so a write past the limit
// fails with "Disk full"). Nothing on Windows, whose tests of it are skipped.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(std::uint64_t bytes) {
#ifndef _WIN32
    ::getrlimit(RLIMIT_FSIZE, &old_);
    struct rlimit limit = old_;
    limit.rlim_cur = static_cast<rlim_t>(bytes);
    ::setrlimit(RLIMIT_FSIZE, &limit);
#else
    static_cast<void>(bytes);
#endif
  }
  ~FileSizeLimit() {
#ifndef _WIN32
    ::setrlimit(RLIMIT_FSIZE, &old_);
#endif
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
#ifndef _WIN32
  struct rlimit old_ = {};
#endif
};

// Expects `action` to throw RunFailure with `code`.
#define EXPECT_RUN_FAILURE(action, failureCode)                                                 \
  do {                                                                                          \
    try {                                                                                       \
      action;                                                                                   \
      ADD_FAILURE() << "expected " << ::ranklist::messageText(failureCode);                     \
    } catch (const ::ranklist::RunFailure& failure) {                                           \
      EXPECT_EQ(::ranklist::messageText(failure.code()), ::ranklist::messageText(failureCode)); \
    }                                                                                           \
  } while (0)

// A screen sink that keeps what it was given, as text: clear as "{clear fg bg}",
// colours as "{fg bg}", line ends as "\n", text as it is.
class RecordingSink : public platform::ScreenSink {
 public:
  void clear(int fg, int bg) override { log += "{clear " + colours(fg, bg) + "}"; }
  void setColours(int fg, int bg) override { log += "{" + colours(fg, bg) + "}"; }
  void text(std::string_view bytes) override { log += bytes; }
  void lineEnd() override { log += "\n"; }
  void flush() override { ++flushes; }
  void finish() override { ++finishes; }

  std::string log;
  int flushes = 0;
  int finishes = 0;

 private:
  static std::string colours(int fg, int bg) {
    return std::to_string(fg) + " " + std::to_string(bg);
  }
};

// A command runner that records the commands and runs a test's action for each.
// The limit of every runner (CommandRunner::run) holds for it too.
class FakeCommandRunner : public platform::CommandRunner {
 public:
  void execute(std::string_view command, Location location) override {
    commands.emplace_back(command);
    if (action) action(std::string(command), location);
  }
  std::vector<std::string> commands;
  std::function<void(const std::string&, Location)> action;
};

// A clock that always gives the same date.
class FixedClock : public platform::Clock {
 public:
  explicit FixedClock(platform::Date date) : date_(date) {}
  platform::Date today() override { return date_; }
  // Noon of that date, an hour east of UTC.
  platform::LocalTime now() override { return {date_, 12, 0, 0, 60}; }

 private:
  platform::Date date_;
};

class FakeStopOutput : public platform::StopOutput {
 public:
  explicit FakeStopOutput(bool isInteractive = false) : interactive_(isInteractive) {}
  void write(std::string_view bytes) override { written += bytes; }
  bool interactive() override { return interactive_; }
  void pause() override { written += "<pause>"; }
  void writeError(std::string_view bytes) override { written += "<stderr>" + std::string(bytes); }
  std::string written;

 private:
  bool interactive_;
};

// The running host's file calls, each handed on as it is: a test's host overrides the few it
// changes.
class ForwardingHost : public platform::HostFiles {
 public:
  using HostHandle = platform::HostHandle;
  HostHandle openForReading(const std::string& p, Location l) override {
    return host_->openForReading(p, l);
  }
  HostHandle openForRecords(const std::string& p, Location l) override {
    return host_->openForRecords(p, l);
  }
  HostHandle openForWriting(const std::string& p, platform::Replace r, Location l) override {
    return host_->openForWriting(p, r, l);
  }
  HostHandle openReplacement(const std::string& p, std::string& beside, Location l) override {
    return host_->openReplacement(p, beside, l);
  }
  void putInPlace(const std::string& b, const std::string& p, Location l) override {
    host_->putInPlace(b, p, l);
  }
  void discard(const std::string& b) override { host_->discard(b); }
  void reserve(HostHandle f, std::uint64_t size, Location l) override {
    host_->reserve(f, size, l);
  }
  void overwrite(HostHandle f, std::string_view bytes, Location l) override {
    host_->overwrite(f, bytes, l);
  }
  void removeLeftovers(const std::string& folder, std::string_view prefix,
                       platform::LeftoverTail tail) override {
    host_->removeLeftovers(folder, prefix, tail);
  }
  bool trusted(const std::string& p) override { return host_->trusted(p); }
  std::string ownerOf(const std::string& p) override { return host_->ownerOf(p); }
  std::optional<platform::OtherOwner> otherOwner(const std::string& p,
                                                 platform::OwnerOf what) override {
    return host_->otherOwner(p, what);
  }
  platform::LockState lockExclusive(const std::string& p, HostHandle& held,
                                    std::chrono::milliseconds patience) override {
    return host_->lockExclusive(p, held, patience);
  }
  std::string lockHolder(const std::string& p) override { return host_->lockHolder(p); }
  std::size_t read(HostHandle f, char* b, std::size_t n, Location l) override {
    return host_->read(f, b, n, l);
  }
  std::size_t readAt(HostHandle f, std::uint64_t o, char* b, std::size_t n, Location l) override {
    return host_->readAt(f, o, b, n, l);
  }
  std::uint64_t length(HostHandle f, Location l) override { return host_->length(f, l); }
  void write(HostHandle f, std::string_view bytes, Location l) override {
    host_->write(f, bytes, l);
  }
  void close(HostHandle f, Location l) override { host_->close(f, l); }
  void release(HostHandle f) override { host_->release(f); }
  std::optional<std::vector<std::string>> listFolder(const std::string& p, Location l) override {
    return host_->listFolder(p, l);
  }
  platform::HostEntry entry(const std::string& p) override { return host_->entry(p); }
  std::string absoluteDirectory(const std::string& d) override {
    return host_->absoluteDirectory(d);
  }
  std::string startDirectory(char drive, bool absolute, const std::string& current) override {
    return host_->startDirectory(drive, absolute, current);
  }
  std::string hostFilePath(const std::string& p, const std::string& current) override {
    return host_->hostFilePath(p, current);
  }

 private:
  std::unique_ptr<platform::HostFiles> host_ = platform::makeHostFiles();
};

// What a run's steps are handed, in a scratch folder: a screen model, a recording
// sink, a fixed date (2026-12-23) and a fake command runner.
struct TestRun {
  ScratchDir dir;
  RecordingSink sink;
  platform::Screen screen{&sink};
  FixedClock clock{platform::Date{2026, 12, 23}};
  FakeCommandRunner commands;
  platform::FileTable files{dir.path()};
  config::Configuration config;  // what a step is handed or what loadConfiguration gave
  ranking::Rankings rankings;    // likewise, for buildRankings and writeBulletin
  RunNotes notes;                // what the steps note for a failure's diagnosis

  std::string path(std::string_view name) const { return dir / name; }
};

}  // namespace ranklist::testing
