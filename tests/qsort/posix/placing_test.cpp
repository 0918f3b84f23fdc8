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
    data_ = linesOf(std::size_t{12} << 20);
    std::ofstream(dir_ / "F", std::ios::binary) << data_;
    target_ = findFile((dir_ / "F").string());
  }
  void TearDown() override {
    if (!dir_.empty()) fs::remove_all(dir_);
  }

  // At least `bytes` of lines in no order; 1 MiB is enough to be placed, 100 KiB too few.
  static std::string linesOf(std::size_t bytes) {
    std::string data;
    for (unsigned i = 0; data.size() < bytes; ++i) {
      const std::string count = std::to_string(i * 7919 % 100000);
      data += std::string(5 - count.size(), ' ') + count + " line " + std::to_string(i) +
              std::string(80, '.') + "\r\n";
    }
    return data;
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
  const std::string small = linesOf(100 << 10);
  // Lines longer than a mapped window, and a tail of several MiB (no CR LF at the end).
  const std::string longLines = linesOf(1 << 20) + "  777 " + std::string(3 << 20, 'x') +
                                "\r\n" + linesOf(1 << 20) + std::string(5 << 20, 'y');
  // A file and the room made ahead for it: none, its own size, more; a small file that is
  // written, not placed, after room was made for a large one.
  const struct {
    const std::string& data;
    std::uint64_t ahead;
  } cases[] = {{data_, 0}, {data_, data_.size()}, {data_, data_.size() + (9 << 20)},
               {small, 2 << 20}, {longLines, longLines.size()}};
  for (const auto& [bytes, ahead] : cases) {
    std::ofstream(dir_ / "F", std::ios::binary) << bytes;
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
    EXPECT_TRUE(bytesOfFile() == sortedText(bytes, kKeys, kThreads))
        << bytes.size() << " bytes, room made ahead: " << ahead;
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
