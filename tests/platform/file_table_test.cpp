#include "platform/file_table.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/text_line.h"
#include "test_support.h"

namespace ranklist::platform {
namespace {

using ranklist::testing::readFile;
using ranklist::testing::ScratchDir;
using ranklist::testing::writeFile;

TEST(FileTable, NumbersHoldOneFileEach) {
  ScratchDir dir;
  writeFile(dir / "A.TXT", "a\r\n");
  FileTable files(dir.path());
  files.close(2, Location{});  // free: nothing happens
  files.openInput(1, "a.txt", Location{});
  EXPECT_TRUE(files.isOpen(1));
  EXPECT_RUN_FAILURE(files.openInput(1, "A.TXT", Location{}), FailureCode::kFileAlreadyOpen);
  EXPECT_RUN_FAILURE(files.openOutput(1, "B.TXT", Location{}), FailureCode::kFileAlreadyOpen);
  EXPECT_RUN_FAILURE(files.openOutput(2, "A.TXT", Location{}), FailureCode::kFileAlreadyOpen);
  EXPECT_EQ(readTextLine(files, 1, Location{}), "a");
  EXPECT_RUN_FAILURE(readTextLine(files, 2, Location{}), FailureCode::kBadFileNameOrNumber);
  files.closeAll(Location{});
  EXPECT_FALSE(files.isOpen(1));
  // Reopening starts over from the first byte.
  files.openInput(1, "A.TXT", Location{});
  EXPECT_EQ(readTextLine(files, 1, Location{}), "a");
}

TEST(FileTable, OutputIsBufferedCreatedUnderTheCanonicalNameAndReplaces) {
  ScratchDir dir;
  writeFile(dir / "OLD", std::string(1000, 'o'));
  FileTable files(dir.path());
  files.openOutput(1, "old", Location{});
  files.openOutput(2, "new.txt", Location{});
  files.write(1, "new\r\n", Location{});
  // Numbered lines of odd length, so a lost or repeated piece shows.
  std::string expected;
  for (int i = 0; expected.size() < 200000; ++i) {
    const std::string line = "line " + std::to_string(i) + std::string(i % 97, '.') + "\r\n";
    files.write(2, line, Location{});
    expected += line;
  }
  EXPECT_EQ(readFile(dir / "OLD"), "");  // still in the buffer
  // Before the close only whole 64 KiB units have gone out.
  EXPECT_EQ(readFile(dir / "NEW.TXT"), expected.substr(0, 3 * 65536));
  files.closeAll(Location{});
  EXPECT_EQ(readFile(dir / "OLD"), "new\r\n");
  EXPECT_EQ(readFile(dir / "NEW.TXT"), expected);
}

TEST(FileTable, FreshOutputRemakesOnlyPlainFilesOfOurs) {
  SKIP_WITHOUT_POSIX("remaking a plain file of ours, links and owners");
  namespace fs = std::filesystem;
  ScratchDir dir;
  // A plain file: made anew with its mode; a reader of the old one keeps it whole.
  writeFile(dir / "PLAIN", "old plain");
  fs::permissions(dir / "PLAIN",
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  std::ifstream oldReader(dir / "PLAIN", std::ios::binary);
  // A symlink and a file with a second name are emptied in place, as without kFresh.
  writeFile(dir / "TARGET", "old target");
  fs::create_symlink(dir / "TARGET", dir / "LINK");
  writeFile(dir / "SHARED", "old shared");
  fs::create_hard_link(dir / "SHARED", dir / "OTHER");

  FileTable files(dir.path());
  for (const char* name : {"PLAIN", "LINK", "SHARED"}) {
    files.openOutput(1, name, Location{}, Replace::kFresh);
    files.write(1, std::string("new ") + name, Location{});
    files.close(1, Location{});
  }
  EXPECT_EQ(readFile(dir / "PLAIN"), "new PLAIN");
  EXPECT_EQ(fs::status(dir / "PLAIN").permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(oldReader), {}), "old plain");
  EXPECT_TRUE(fs::is_symlink(dir / "LINK"));
  EXPECT_EQ(readFile(dir / "TARGET"), "new LINK");
  EXPECT_EQ(readFile(dir / "OTHER"), "new SHARED");
}

TEST(FileTable, FullDiskIsReportedAndTheNumberFreed) {
  SKIP_WITHOUT_POSIX("/dev/full");
  ScratchDir dir;
  std::filesystem::create_symlink("/dev/full", dir / "FULL");
  FileTable files(dir.path());
  files.openOutput(3, "FULL", Location{});
  files.write(3, "small", Location{});
  EXPECT_RUN_FAILURE(files.close(3, Location{}), FailureCode::kDiskFull);
  EXPECT_FALSE(files.isOpen(3));
  files.openOutput(3, "FULL", Location{});
  EXPECT_RUN_FAILURE(files.write(3, std::string(100000, 'x'), Location{}), FailureCode::kDiskFull);
  EXPECT_FALSE(files.isOpen(3));
}

TEST(FileTable, RecordsAreReadAtTheirOffsets) {
  ScratchDir dir;
  std::string bytes;
  for (char c : {'a', 'b', 'c'}) bytes += std::string(128, c);
  writeFile(dir / "USERS", bytes + "tail");
  FileTable files(dir.path());
  files.openRecords(1, "Users", Location{});
  EXPECT_EQ(files.length(1, Location{}), 3 * 128u + 4);
  std::string record(128, '?');
  files.readRecord(1, 2, record, Location{});
  EXPECT_EQ(record, std::string(128, 'c'));
  files.readRecord(1, 3, record, Location{});  // past the last whole record
  EXPECT_EQ(record, "tail" + std::string(124, '\0'));
  files.closeAll(Location{});
  EXPECT_EQ(readFile(dir / "USERS"), bytes + "tail");
}

TEST(FileTable, LargeFilesLetGoOfInTheBackgroundReopenAtOnce) {
  ScratchDir dir;
  std::string bytes;
  for (int i = 0; bytes.size() < (std::size_t{5} << 20); ++i)
    bytes += std::string(128, 'a' + i % 26);
  writeFile(dir / "BIG", bytes);
  writeFile(dir / "WORK", bytes);
  FileTable files(dir.path());
  std::string record(128, '?');
  for (int round = 0; round < 3; ++round) {
    files.openRecords(1, "BIG", Location{});
    files.readRecord(1, 27 + round, record, Location{});
    EXPECT_EQ(record, std::string(128, 'b' + round));
    files.close(1, Location{});  // closed on a thread of its own
  }
  // A replaced large work file goes the same way, and the table waits for it when it goes.
  files.openOutput(3, "WORK", Location{}, Replace::kFresh);
  files.write(3, "new", Location{});
  files.closeAll(Location{});
  EXPECT_EQ(readFile(dir / "WORK"), "new");
}

TEST(FileTable, MissingRecordFileIsCreatedEmptyAndFoldersAreRefused) {
  ScratchDir dir;
  std::filesystem::create_directory(dir / "BBS");
  FileTable files(dir.path());
  files.openRecords(1, "bbs\\users.dat", Location{});
  EXPECT_EQ(files.length(1, Location{}), 0u);
  EXPECT_TRUE(std::filesystem::exists(dir / "BBS/USERS.DAT"));
  files.close(1, Location{});
  EXPECT_RUN_FAILURE(files.openRecords(1, "BBS", Location{}), FailureCode::kPathFileAccessError);
  EXPECT_RUN_FAILURE(files.openRecords(1, "NOPE\\USERS", Location{}), FailureCode::kPathNotFound);
  EXPECT_RUN_FAILURE(files.openRecords(1, "", Location{}), FailureCode::kBadFileNameOrNumber);
  EXPECT_FALSE(files.isOpen(1));
}

TEST(FileTable, InputRefusals) {
  ScratchDir dir;
  FileTable files(dir.path());
  EXPECT_RUN_FAILURE(files.openInput(1, "MISSING", Location{}), FailureCode::kFileNotFound);
  EXPECT_RUN_FAILURE(files.openInput(1, "A?", Location{}), FailureCode::kBadFileName);
  EXPECT_RUN_FAILURE(files.openOutput(1, "NODIR\\X", Location{}), FailureCode::kPathNotFound);
}

}  // namespace
}  // namespace ranklist::platform
