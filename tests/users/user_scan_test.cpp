#include "users/user_scan.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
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
using ranklist::testing::rightJustified;
using ranklist::testing::ScratchDir;
using ranklist::testing::TestRun;
using ranklist::testing::writeFile;
using testing::userRecord;

// Scans `users` (written as USERS.DAT), handing `each` every qualifying record, and returns
// the closed work file's bytes.
std::string scanned(TestRun& t, const std::string& users, const std::string& excluded = "Sysop",
                    const QualifyingRecord& each = {}) {
  writeFile(t.path("USERS.DAT"), users);
  t.config.userFilePath = "users.dat";
  t.config.excludedName = excluded;
  scanUserFile(t.files, t.config, t.notes, each);
  EXPECT_TRUE(t.files.isOpen(1));
  EXPECT_TRUE(t.files.isOpen(3));
  t.files.closeAll(Location{});
  EXPECT_EQ(readFile(t.path("USERS.DAT")), users);
  return readFile(t.path("USERTEMP.PRN"));
}

// The caller sets the configuration first and closes the files afterwards, since nothing is closed
// here. Codes and locations are compared as text so that a mismatch prints readably. Any exception
// other than RunFailure passes through and fails the test.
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
  // Counts are signed 16-bit values, and a text too wide for its column loses its first character:
  // -12345 fills the six transfer columns but shows as 12345 in the five for calls. The count
  // 32768 is stored as the same two bytes as -32768, so both give the same texts.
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
  // The remainder wraps the table for the last records: with ten cases, record 9 has 32768 calls,
  // 0 uploads and 7 downloads.
  for (std::size_t i = 0; i < n; ++i) {
    const std::string name = "User " + std::to_string(i);
    users += userRecord(name, cases[i].count, cases[(i + 1) % n].count, cases[(i + 2) % n].count);
    want += expectedWorkLine(cases[i].calls, cases[(i + 1) % n].transfers,
                             cases[(i + 2) % n].transfers, name);
  }
  TestRun t;
  EXPECT_EQ(scanned(t, users), want);
}

// A record is dropped when its name starts with NEW in capitals, starts with four blanks, or
// contains the excluded name anywhere in its 31 bytes, padding included.
TEST(ScanUserFile, KeepsOnlyRecordsThatPassAllThreeTests) {
  struct Case {
    const char* what;
    std::string excluded;
    std::string name;
    bool kept;
  };
  // With no padding and no double blank, this name survives an excluded name of two blanks. John
  // Smith does not, because 21 blanks follow its 10 letters.
  const std::string full = "ABCDEFGHIJ KLMNOPQRST UVWXYZ 01";  // 31 bytes, no two blanks
  // An empty excluded name is found in every name, so it drops the record. One of 32 bytes cannot
  // fit in the 31-byte field, so it drops nothing.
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
  // The old file is far longer than the two new lines, so leftover bytes would show if it were not
  // cut to nothing first.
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
  // The folder has to exist: a missing user file is created empty, but a missing folder is a
  // failure.
  std::filesystem::create_directory(missing.path("BBS"));
  scanUserFile(missing.files, missing.config, missing.notes);
  missing.files.closeAll(Location{});
  EXPECT_EQ(readFile(missing.path("USERTEMP.PRN")), "");
  // The file is created under the capitalised name although the configuration spells it in small
  // letters. This check stops the test early because file_size would throw if the file were
  // absent.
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
  // The user file is opened before the work file. The first four cases fail at that first open; in
  // the last two it succeeds and the second open finds the same file in use, however its path is
  // spelt.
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
    // Needed by two cases: the one that names a folder as the user file, and the path that goes
    // through bbs and back out.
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
  // Opening the user file creates USERTEMP.PRN, so the file is already in use when the scan opens
  // it for output.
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
    // The expected location is the second open, so the user file must open normally even though
    // number 1 was last used for the configuration.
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

// A board of two whole blocks of the scan's reads (8,200 records each) and a part of a third:
// every qualifying record gives its line once, in file order, whichever block and wherever
// in it, and is handed to the caller once, in file order, with its number in the file.
// Every fifth record is left out, every eleventh name holds three control bytes (the longest
// line, 113 bytes), and each record's calls tell it apart.
TEST(ScanUserFile, RecordsOfManyBlocksGiveTheirLinesOnceInFileOrder) {
  constexpr int kRecords = 2 * 8200 + 77;
  std::string users;
  std::string want;
  std::vector<std::uint64_t> wantHanded;
  for (int i = 0; i < kRecords; ++i) {
    const int calls = i % 30000;
    if (i % 5 == 4) {
      users += userRecord("NEW USER " + std::to_string(i), calls);
      continue;
    }
    const std::string name = i % 11 == 3 ? "C\x01\x02\x03 " + std::to_string(i)
                                         : "User " + std::to_string(i);
    users += userRecord(name, calls);
    wantHanded.push_back(static_cast<std::uint64_t>(i));
    std::string line = expectedWorkLine(rightJustified(calls, 5), "     2", "     3", name);
    // Three bytes the column counter skips: 70 columns after the name, a whole zone of blanks.
    if (i % 11 == 3) line.insert(42 + 31, 3, ' ');
    want += line;
  }
  TestRun t;
  std::vector<std::uint64_t> handed;
  std::size_t wrongRecords = 0;
  const QualifyingRecord each = [&](std::uint64_t index, const UserRecord& record) {
    handed.push_back(index);
    const std::string_view bytes(record.bytes.data(), record.bytes.size());
    if (bytes != std::string_view(users).substr(index * 128, 128)) ++wrongRecords;
  };
  EXPECT_TRUE(scanned(t, users, "Sysop", each) == want);
  EXPECT_TRUE(handed == wantHanded) << handed.size() << " handed, " << wantHanded.size() << " due";
  EXPECT_EQ(wrongRecords, 0u);
  EXPECT_EQ(t.notes.userRecords, static_cast<std::uint64_t>(kRecords));
  EXPECT_EQ(t.notes.qualifyingUsers, static_cast<std::uint64_t>(kRecords - kRecords / 5));
}

// The host's calls with the user file changed by "the board" at the scan's first read of it,
// and reads that give at most `part` bytes at a time, as a host may.
class ChangingHost : public ranklist::testing::ForwardingHost {
 public:
  std::string userFile;      // the host path of the user file
  std::string appended;      // added to its end at the first read
  std::uint64_t cutTo = 0;   // or, where not 0, the length it is cut to
  std::size_t part = 0;      // the most a read gives, where not 0
  std::size_t readAt(HostHandle f, std::uint64_t o, char* b, std::size_t n, Location l) override {
    if (!changed_) {
      changed_ = true;
      if (!appended.empty()) std::ofstream(userFile, std::ios::binary | std::ios::app) << appended;
      if (cutTo != 0) std::filesystem::resize_file(userFile, cutTo);
    }
    return ForwardingHost::readAt(f, o, b, part != 0 ? std::min(n, part) : n, l);
  }

 private:
  bool changed_ = false;
};

// The count is taken from the length once, before the first read: records the board adds
// during the scan are not read, those it cuts off read as zero bytes (as every record past
// the end does), and a read the host gives in parts is read whole.
TEST(ScanUserFile, TheCountIsTakenOnceAndReadsGivenInPartsAreReadWhole) {
  constexpr int kRecords = 8200 + 5;
  std::string users;
  std::string want;
  for (int i = 0; i < kRecords; ++i) {
    users += userRecord("User " + std::to_string(i), i % 30000);
    want += expectedWorkLine(rightJustified(i % 30000, 5), "     2", "     3",
                             "User " + std::to_string(i));
  }
  // A record past the end reads as zero bytes: counts 0, a name the column counter skips.
  const std::string zeroLine = "    0" + std::string(9, ' ') + "     0" + std::string(8, ' ') +
                               "     0" + std::string(8, ' ') + std::string(31, '\0') +
                               std::string(14, ' ') + std::string(24, '\0') + "\r\n";
  std::string cut = want.substr(0, 3 * 110);
  for (int i = 3; i < kRecords; ++i) cut += zeroLine;
  struct Case {
    const char* what;
    std::string appended;
    std::uint64_t cutTo;
    std::size_t part;
    const std::string& lines;
  };
  const std::string appended = userRecord("Late Comer", 999) + userRecord("Later", 998);
  const std::vector<Case> cases = {
      {"records appended", appended, 0, 0, want},
      {"reads in parts of 1000 bytes", "", 0, 1000, want},
      {"cut to 3 records", "", 3 * 128, 0, cut},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScratchDir dir;
    auto owned = std::make_unique<ChangingHost>();
    ChangingHost& host = *owned;
    platform::FileTable files(dir.path(), std::move(owned));
    writeFile(dir / "USERS.DAT", users);
    host.userFile = dir / "USERS.DAT";
    host.appended = c.appended;
    host.cutTo = c.cutTo;
    host.part = c.part;
    config::Configuration config;
    config.userFilePath = "USERS.DAT";
    config.excludedName = "Sysop";
    RunNotes notes;
    scanUserFile(files, config, notes);
    files.closeAll(Location{});
    EXPECT_EQ(notes.userRecords, static_cast<std::uint64_t>(kRecords));
    EXPECT_TRUE(readFile(dir / "USERTEMP.PRN") == c.lines);
  }
}

}  // namespace
}  // namespace ranklist::users
