#include "users/user_scan.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "runtime/locations.h"
#include "test_support.h"
#include "users/record_builder.h"
#include "work_line_oracle.h"

namespace ranklist::users {
namespace {

using ranklist::testing::expectedWorkLine;
using ranklist::testing::FileSizeLimit;
using ranklist::testing::readFile;
using ranklist::testing::TestRun;
using ranklist::testing::writeFile;
using testing::userRecord;

// Scans `users` (written as USERS.DAT) and returns the closed work file's bytes.
std::string scanned(TestRun& t, const std::string& users, const std::string& excluded = "Sysop") {
  writeFile(t.path("USERS.DAT"), users);
  t.config.userFilePath = "users.dat";
  t.config.excludedName = excluded;
  scanUserFile(t.files, t.config, t.notes);
  EXPECT_TRUE(t.files.isOpen(1));
  EXPECT_TRUE(t.files.isOpen(3));
  t.files.closeAll(Location{});
  EXPECT_EQ(readFile(t.path("USERS.DAT")), users);
  return readFile(t.path("USERTEMP.PRN"));
}

void expectScanFailure(TestRun& t, FailureCode code, Location where) {
  try {
    scanUserFile(t.files, t.config, t.notes);
    ADD_FAILURE() << "expected " << messageText(code);
  } catch (const RunFailure& failure) {
    EXPECT_EQ(messageText(failure.code()), messageText(code));
    EXPECT_EQ(formatLocation(failure.location()), formatLocation(where));
  }
}

TEST(ScanUserFile, CountTextsAreRightJustifiedWithTheLastDigitLast) {
  struct Case {
    int count;
    const char* calls;      // 5 columns
    const char* transfers;  // 6 columns, uploads and downloads
  };
  const std::vector<Case> cases = {
      {0, "    0", "     0"},     {7, "    7", "     7"},      {1234, " 1234", "  1234"},
      {12345, "12345", " 12345"}, {32767, "32767", " 32767"},  {-1, "   -1", "    -1"},
      {-1234, "-1234", " -1234"}, {-12345, "12345", "-12345"}, {-32768, "32768", "-32768"},
      {32768, "32768", "-32768"},  // stored 0, 128
  };
  // Record i takes its calls from case i, uploads from i+1, downloads from i+2,
  // so a swapped field shows.
  const std::size_t n = cases.size();
  std::string users;
  std::string want;
  for (std::size_t i = 0; i < n; ++i) {
    const std::string name = "User " + std::to_string(i);
    users += userRecord(name, cases[i].count, cases[(i + 1) % n].count, cases[(i + 2) % n].count);
    want += expectedWorkLine(cases[i].calls, cases[(i + 1) % n].transfers,
                             cases[(i + 2) % n].transfers, name);
  }
  TestRun t;
  EXPECT_EQ(scanned(t, users), want);
}

TEST(ScanUserFile, KeepsOnlyRecordsThatPassAllThreeTests) {
  struct Case {
    const char* what;
    std::string excluded;
    std::string name;
    bool kept;
  };
  const std::string full = "ABCDEFGHIJ KLMNOPQRST UVWXYZ 01";  // 31 bytes, no two blanks
  const std::vector<Case> cases = {
      {"ordinary", "Sysop", "John Smith", true},
      {"NEW prefix", "Sysop", "NEW USER", false},
      {"NEW and more capitals", "Sysop", "NEWTON", false},
      {"New in small letters", "Sysop", "Newton", true},
      {"four leading blanks", "Sysop", "    Four", false},
      {"all blanks", "Sysop", "", false},
      {"three leading blanks", "Sysop", "   Three", true},
      {"one leading blank", "Sysop", " One", true},
      {"empty excluded name", "", "John Smith", false},
      {"two blanks and padding", "  ", "John Smith", false},
      {"two blanks, full name", "  ", full, true},
      {"whole name excluded", "Sysop", "Sysop", false},
      {"part of a longer name", "Smith", "John Smithers", false},
      {"padding included", "Smith ", "John Smith", false},
      {"case differs", "smith", "John Smith", true},
      {"all 31 bytes", full, full, false},
      {"longer than 31", "John Smith" + std::string(22, ' '), "John Smith", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestRun t;
    const std::string want = c.kept ? expectedWorkLine("    1", "     2", "     3", c.name) : "";
    EXPECT_EQ(scanned(t, userRecord(c.name), c.excluded), want);
  }
}

TEST(ScanUserFile, ReadsWholeRecordsOnlyAndReplacesTheOldWorkFile) {
  TestRun t;
  writeFile(t.path("USERTEMP.PRN"), std::string(5000, 'o'));
  // 300 bytes: two records and 44 bytes that would qualify if read.
  const std::string users = userRecord("Ann", 5) + userRecord("Bob", 6) + std::string(44, 'Z');
  EXPECT_EQ(scanned(t, users), expectedWorkLine("    5", "     2", "     3", "Ann") +
                                   expectedWorkLine("    6", "     2", "     3", "Bob"));
}

TEST(ScanUserFile, EmptyOrMissingUserFileGivesAnEmptyWorkFile) {
  TestRun empty;
  EXPECT_EQ(scanned(empty, ""), "");
  EXPECT_TRUE(std::filesystem::exists(empty.path("USERTEMP.PRN")));

  TestRun missing;
  writeFile(missing.path("USERTEMP.PRN"), "old line\r\n");
  missing.config.userFilePath = "bbs\\users";
  std::filesystem::create_directory(missing.path("BBS"));
  scanUserFile(missing.files, missing.config, missing.notes);
  missing.files.closeAll(Location{});
  EXPECT_EQ(readFile(missing.path("USERTEMP.PRN")), "");
  ASSERT_TRUE(std::filesystem::is_regular_file(missing.path("BBS/USERS")));
  EXPECT_EQ(std::filesystem::file_size(missing.path("BBS/USERS")), 0u);
}

TEST(ScanUserFile, RefusedUserFilesStopTheRunAndLeaveTheOldWorkFile) {
  struct Case {
    const char* what;
    std::string userFilePath;
    FailureCode code;
    Location where;
  };
  const std::vector<Case> cases = {
      {"empty", "", FailureCode::kBadFileNameOrNumber, loc::kScanOpenUserFile},
      {"invalid", "USER*S", FailureCode::kBadFileName, loc::kScanOpenUserFile},
      {"a folder", "BBS", FailureCode::kPathFileAccessError, loc::kScanOpenUserFile},
      {"missing folder", "NOWHERE\\USERS", FailureCode::kPathNotFound, loc::kScanOpenUserFile},
      {"the work file", "USERTEMP.PRN", FailureCode::kFileAlreadyOpen, loc::kScanOpenWorkFile},
      {"the work file, spelt otherwise", "bbs\\..\\usertemp.prn", FailureCode::kFileAlreadyOpen,
       loc::kScanOpenWorkFile},
  };
  const std::string old = userRecord("Old") + userRecord("Older");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestRun t;
    std::filesystem::create_directory(t.path("BBS"));
    writeFile(t.path("USERTEMP.PRN"), old);
    t.config.userFilePath = c.userFilePath;
    expectScanFailure(t, c.code, c.where);
    t.files.closeAll(Location{});
    EXPECT_EQ(readFile(t.path("USERTEMP.PRN")), old);
  }
}

TEST(ScanUserFile, MissingWorkFileNamedAsUserFileIsAlreadyOpen) {
  TestRun t;
  t.config.userFilePath = "UserTemp.Prn";
  expectScanFailure(t, FailureCode::kFileAlreadyOpen, loc::kScanOpenWorkFile);
  t.files.closeAll(Location{});
  EXPECT_EQ(readFile(t.path("USERTEMP.PRN")), "");  // created as the empty user file
}

// The work file never overwrites the configuration: a link or a second name of it is
// refused at the work file's open, before anything is written.
TEST(ScanUserFile, WorkFileThatIsTheConfigurationIsAlreadyOpen) {
  for (bool symbolic : {true, false}) {
    SCOPED_TRACE(symbolic ? "symbolic link" : "second name");
#ifdef _WIN32
    if (symbolic) continue;  // a Windows build cannot make symbolic links
#endif
    TestRun t;
    const std::string config = "Board\r\nSysop\r\nBLT5\r\nUSERS.DAT\r\n";
    writeFile(t.path("RANKLIST.CFG"), config);
    writeFile(t.path("USERS.DAT"), userRecord("Ann"));
    if (symbolic) {
      std::filesystem::create_symlink("RANKLIST.CFG", t.path("usertemp.prn"));
    } else {
      std::filesystem::create_hard_link(t.path("RANKLIST.CFG"), t.path("USERTEMP.PRN"));
    }
    t.config.userFilePath = "USERS.DAT";
    // The configuration read as the run reads it, before the scan.
    t.files.openInput(1, "RANKLIST.CFG", Location{});
    expectScanFailure(t, FailureCode::kFileAlreadyOpen, loc::kScanOpenWorkFile);
    t.files.closeAll(Location{});
    EXPECT_EQ(readFile(t.path("RANKLIST.CFG")), config);
  }
}

TEST(ScanUserFile, FullDiskStopsTheRunAtAWriteOrAtTheClose) {
  SKIP_WITHOUT_POSIX("a file size limit");
  struct Case {
    int records;
    bool atWrite;  // else the lines still fit the buffer and the close fails
  };
  for (const Case& c : {Case{1000, true}, Case{3, false}}) {
    SCOPED_TRACE(c.records);
    TestRun t;
    std::string users;
    for (int i = 0; i < c.records; ++i) users += userRecord("User " + std::to_string(i));
    writeFile(t.path("USERS.DAT"), users);
    const FileSizeLimit full(100);  // less than three work lines
    t.config.userFilePath = "USERS.DAT";
    t.config.excludedName = "Sysop";
    if (c.atWrite) {
      expectScanFailure(t, FailureCode::kDiskFull, loc::kScanWriteWorkLine);
    } else {
      scanUserFile(t.files, t.config, t.notes);
      EXPECT_RUN_FAILURE(t.files.closeAll(Location{}), FailureCode::kDiskFull);
    }
    EXPECT_FALSE(t.files.isOpen(3));
    EXPECT_EQ(readFile(t.path("USERS.DAT")), users);
  }
}

}  // namespace
}  // namespace ranklist::users
