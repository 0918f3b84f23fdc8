// On tmpfs a large new version is placed: its room is made ahead on a thread of its own
// while the sort runs, and the pieces are copied straight into the file. These run in
// /dev/shm, so that the placing is tried whatever file system TMPDIR is on.

#include <gtest/gtest.h>
#include <linux/magic.h>
#include <sys/resource.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "file_io.h"
#include "sort_core.h"
#include "sorted_output.h"

namespace ranklist::qsort {
namespace {

namespace fs = std::filesystem;

constexpr unsigned kThreads = 4;
const Key kKeys[] = {{0, 5, Direction::kDescending}};

class QsortPlacing : public testing::Test {
 protected:
  void SetUp() override {
    struct statfs room;
    if (::statfs("/dev/shm", &room) != 0 || room.f_type != TMPFS_MAGIC) {
      GTEST_SKIP() << "needs /dev/shm on tmpfs, where a new version is placed";
    }
    dir_ = fs::path("/dev/shm") / ("qsort-placing-" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    // 3 MiB of lines in no order: large enough to be placed.
    for (unsigned i = 0; data_.size() < (std::size_t{3} << 20); ++i) {
      const std::string count = std::to_string(i * 7919 % 100000);
      data_ += std::string(5 - count.size(), ' ') + count + " line " + std::to_string(i) +
               std::string(80, '.') + "\r\n";
    }
    std::ofstream(dir_ / "F", std::ios::binary) << data_;
    target_ = findFile((dir_ / "F").string());
  }
  void TearDown() override {
    if (!dir_.empty()) fs::remove_all(dir_);
  }

  std::string bytesOfFile() const {
    std::ifstream in(dir_ / "F", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  std::vector<std::string> entries() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_)) {
      names.push_back(entry.path().filename().string());
    }
    return names;
  }

  fs::path dir_;
  std::string data_;
  std::string target_;
};

TEST_F(QsortPlacing, TheNewVersionIsTheSortedFileWhateverRoomWasMadeAhead) {
  const std::string sorted = sortedText(data_, kKeys, kThreads);
  // The room made ahead for the file's own size, for another size, or none.
  for (const std::uint64_t ahead : {std::uint64_t{0}, std::uint64_t{data_.size()},
                                    std::uint64_t{data_.size()} + (std::uint64_t{9} << 20)}) {
    std::ofstream(dir_ / "F", std::ios::binary) << data_;
    const FileContents contents = readWholeFile(target_, kThreads);
    const std::string_view data(contents.bytes.get(), contents.size);
    {
      ReplacementFile out(target_, contents.kept);
      if (ahead != 0) out.reserve(ahead, kThreads);
      const LineTable lines = splitLines(data, kThreads);
      const BigVector<std::uint32_t> order = sortLines(data, lines, kKeys, kThreads);
      out.writeSorted(SortedLayout(data, lines, order, kThreads), kThreads);
      out.commit();
    }
    EXPECT_TRUE(bytesOfFile() == sorted) << "room made ahead: " << ahead;
    EXPECT_EQ(entries(), std::vector<std::string>{"F"}) << "room made ahead: " << ahead;
  }
}

TEST_F(QsortPlacing, ASortThatFailsWhileTheRoomIsMadeKeepsTheFileAndLeavesNothing) {
  {
    ReplacementFile out(target_, readWholeFile(target_, kThreads).kept);
    out.reserve(data_.size(), kThreads);
  }
  EXPECT_TRUE(bytesOfFile() == data_);
  EXPECT_EQ(entries(), std::vector<std::string>{"F"});
}

TEST_F(QsortPlacing, AFileSizeLimitFailsTheRoomMadeAheadAndKeepsTheFile) {
  const FileContents contents = readWholeFile(target_, kThreads);
  const std::string_view data(contents.bytes.get(), contents.size);
  const LineTable lines = splitLines(data, kThreads);
  const BigVector<std::uint32_t> order = sortLines(data, lines, kKeys, kThreads);
  struct rlimit before;
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &before), 0);
  std::string message;
  {
    ReplacementFile out(target_, contents.kept);  // SIGXFSZ is ignored from here on
    struct rlimit limited = before;
    limited.rlim_cur = std::uint64_t{1} << 20;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &limited), 0);
    out.reserve(data_.size(), kThreads);
    try {
      out.writeSorted(SortedLayout(data, lines, order, kThreads), kThreads);
    } catch (const IoError& error) {
      message = error.message;
    }
    ::setrlimit(RLIMIT_FSIZE, &before);
  }
  EXPECT_EQ(message, "cannot write the temporary file: File too large");
  EXPECT_TRUE(bytesOfFile() == data_);
  EXPECT_EQ(entries(), std::vector<std::string>{"F"});
}

}  // namespace
}  // namespace ranklist::qsort
