// Replacing FILE while another program holds it open, as ranklist holds the previous sort's
// read-back and a node may hold a bulletin: the move where the host allows it, the new bytes
// written in place where it refuses, a failure (FILE as it was) where neither is possible.

#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <regex>
#include <string>

#include "file_io.h"

namespace ranklist::qsort {
namespace {

namespace fs = std::filesystem;

class QsortWindowsReplace : public testing::Test {
 protected:
  void SetUp() override {
    const auto* test = testing::UnitTest::GetInstance()->current_test_info();
    dir_ = fs::temp_directory_path() /
           ("qsort-replace-" + std::to_string(std::random_device()()) + "-" + test->name());
    fs::create_directories(dir_);
    std::ofstream(dir_ / "USERTEMP.PRN", std::ios::binary) << "old\r\n";
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string target() const { return (dir_ / "USERTEMP.PRN").string(); }
  std::string bytes() const {
    std::ifstream in(dir_ / "USERTEMP.PRN", std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  int entries() const {
    int count = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(dir_)) ++count;
    return count;
  }
  // Opens FILE for reading as another program would, with `share`.
  HANDLE hold(DWORD share) const {
    const HANDLE handle = ::CreateFileW((dir_ / "USERTEMP.PRN").wstring().c_str(), GENERIC_READ,
                                        share, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(handle, INVALID_HANDLE_VALUE);
    return handle;
  }
  // Sorts "old" into "new!" through readWholeFile and a ReplacementFile.
  void replace() const {
    const FileContents contents = readWholeFile(target(), 2);
    ReplacementFile out(target(), contents.kept);
    out.write("new!\r\n", 6);
    out.commit();
  }

  fs::path dir_;
};

TEST_F(QsortWindowsReplace, HeldWithEverySharingTheFileIsReplaced) {
  const HANDLE reader = hold(FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
  replace();
  ::CloseHandle(reader);
  EXPECT_EQ(bytes(), "new!\r\n");
  EXPECT_EQ(entries(), 1);
}

TEST_F(QsortWindowsReplace, HeldWithoutDeleteSharingTheNewBytesAreWrittenInPlace) {
  const HANDLE reader = hold(FILE_SHARE_READ | FILE_SHARE_WRITE);
  replace();
  // The holder reads the sorted file through its own handle.
  char seen[16] = {};
  DWORD got = 0;
  ASSERT_TRUE(::ReadFile(reader, seen, sizeof seen, &got, nullptr));
  ::CloseHandle(reader);
  EXPECT_EQ(std::string(seen, got), "new!\r\n");
  EXPECT_EQ(bytes(), "new!\r\n");
  EXPECT_EQ(entries(), 1);
}

TEST_F(QsortWindowsReplace, HeldWithoutWriteSharingTheSortFailsAndLeavesTheFile) {
  const HANDLE reader = hold(FILE_SHARE_READ);
  try {
    replace();
    ADD_FAILURE() << "the replacement claimed success";
  } catch (const IoError& error) {
    EXPECT_EQ(error.message, "cannot replace the file: Permission denied");
  }
  ::CloseHandle(reader);
  EXPECT_EQ(bytes(), "old\r\n");
  EXPECT_EQ(entries(), 1);
}

// ranklist removes what a killed sorter left by this shape: ".QSORT.<pid>.<suffix>".
TEST_F(QsortWindowsReplace, TheTemporaryFileIsNamedWithThisProcessIdBesideFile) {
  const FileContents contents = readWholeFile(target(), 1);
  std::string temporary;
  {
    ReplacementFile out(target(), contents.kept);
    for (const auto& entry : fs::directory_iterator(dir_)) {
      if (entry.path().filename() != "USERTEMP.PRN") temporary = entry.path().filename().string();
    }
  }
  EXPECT_TRUE(std::regex_match(
      temporary,
      std::regex("\\.QSORT\\." + std::to_string(::GetCurrentProcessId()) + "\\.[A-Z0-9]{6}")))
      << temporary;
  EXPECT_EQ(entries(), 1);
}

}  // namespace
}  // namespace ranklist::qsort
