// The sorter's file work on the host it was built for (POSIX, or Windows under wine in CI):
// finding FILE, reading it, and replacing it whole or not at all.

#include "file_io.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace ranklist::qsort {
namespace {

namespace fs = std::filesystem;

// Gives each test a folder of its own under the system's temporary folder, so a listing shows
// exactly what the code under test left there.
class QsortFileIo : public testing::Test {
 protected:
  void SetUp() override {
    const auto* test = testing::UnitTest::GetInstance()->current_test_info();
    // The random number keeps runs at the same time apart, and the test name tells whose folder it
    // is.
    dir_ = fs::temp_directory_path() /
           ("qsort-file-io-" + std::to_string(std::random_device()()) + "-" + test->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string path(const std::string& name) const { return (dir_ / name).string(); }
  // Binary mode keeps Windows from turning LF into CR LF. The stream is a temporary, so the bytes
  // are flushed and the file closed when the statement ends.
  void put(const std::string& name, const std::string& bytes) const {
    std::ofstream(dir_ / name, std::ios::binary) << bytes;
  }
  std::string bytesOf(const std::string& name) const {
    std::ifstream in(dir_ / name, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  // The names in the folder, sorted.
  std::vector<std::string> entries(const std::string& folder = "") const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_ / folder)) {
      names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }
  // The string is built from pointer and size, so zero bytes do not cut it short, and it copies
  // the bytes before contents goes away.
  static std::string read(const std::string& file) {
    const FileContents contents = readWholeFile(file, 4);
    return {contents.bytes.get(), contents.size};
  }

  fs::path dir_;
};

TEST_F(QsortFileIo, ReadsEveryByteOfAFileAndOfAnEmptyOne) {
  std::string bytes;
  // 7 and 256 share no factor, so any 256 bytes in a row hold every byte value once, among them
  // zero, CR, LF and 0x1A.
  for (int i = 0; i < 70000; ++i) bytes.push_back(static_cast<char>(i * 7 % 256));
  put("F", bytes);
  put("EMPTY", "");
  EXPECT_EQ(read(findFile(path("F"))), bytes);
  EXPECT_EQ(read(findFile(path("EMPTY"))), "");
}

TEST_F(QsortFileIo, AMissingFileOrAFolderIsAnIoError) {
  fs::create_directory(dir_ / "SUB");
  for (const char* name : {"MISSING", "SUB"}) {
    // Either call may throw: the test does not fix whether finding or reading reports the error.
    EXPECT_THROW(read(findFile(path(name))), IoError) << name;
  }
}

TEST_F(QsortFileIo, ACommitReplacesTheFileWholeAndLeavesNoTemporaryFile) {
  put("F", "old\r\n");
  const std::string target = findFile(path("F"));
  const FileContents contents = readWholeFile(target, 1);
  {
    // What was kept from reading the old file is handed on to its replacement.
    ReplacementFile out(target, contents.kept);
    out.write("new ", 4);
    out.write("bytes\r\n", 7);
    EXPECT_EQ(bytesOf("F"), "old\r\n");  // untouched until the commit
    out.commit();
  }
  EXPECT_EQ(bytesOf("F"), "new bytes\r\n");
  EXPECT_EQ(entries(), std::vector<std::string>{"F"});
}

TEST_F(QsortFileIo, WithoutACommitTheFileStaysAsItWasAndTheTemporaryFileGoes) {
  put("F", "old\r\n");
  const std::string target = findFile(path("F"));
  {
    ReplacementFile out(target, readWholeFile(target, 1).kept);
    out.write("half", 4);
    // The two names are F and the unfinished temporary file, which therefore lies in the same
    // folder as its target. The block's end destroys it uncommitted.
    EXPECT_EQ(entries().size(), 2u);
  }
  EXPECT_EQ(bytesOf("F"), "old\r\n");
  EXPECT_EQ(entries(), std::vector<std::string>{"F"});
}

TEST_F(QsortFileIo, FindsTheNameInOtherLettersButNeverALongerName) {
  fs::create_directory(dir_ / "data");
  put("data/usertemp.prnold", "longer\r\n");
  put("data/usertemp.pr", "shorter\r\n");
  // Only a longer and a shorter name exist so far, so neither may be taken for the wanted one. The
  // folder is asked for in other letters too.
  EXPECT_THROW(read(findFile(path("DATA/USERTEMP.PRN"))), IoError);
  put("data/usertemp.prn", "mine\r\n");
  EXPECT_EQ(read(findFile(path("DATA/USERTEMP.PRN"))), "mine\r\n");
  EXPECT_EQ(read(findFile(path("Data/UserTemp.Prn"))), "mine\r\n");
  EXPECT_EQ(entries("data"),
            (std::vector<std::string>{"usertemp.pr", "usertemp.prn", "usertemp.prnold"}));
}

}  // namespace
}  // namespace ranklist::qsort
