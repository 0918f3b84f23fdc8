#include "platform/file_table.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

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
    // Named no more, it is closed on a thread of its own; still named, at once.
    if (round == 1) std::filesystem::remove(dir / "BIG");
    files.close(1, Location{});
    if (round == 1) writeFile(dir / "BIG", bytes);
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

// The entries of a folder, sorted, so a file left beside shows.
std::vector<std::string> entriesOf(const ScratchDir& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

TEST(FileTable, WholeReplacementsGoInPlaceTogetherAtTheLastClose) {
  namespace fs = std::filesystem;
  ScratchDir dir;
  writeFile(dir / "OLD", "old one");
  fs::permissions(dir / "OLD",
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  std::ifstream oldReader(dir / "OLD", std::ios::binary);  // a node showing the old one
  FileTable files(dir.path());
  files.openOutput(1, "old", Location{}, Replace::kWhole);
  files.openOutput(2, "NEW", Location{}, Replace::kWhole);
  files.write(1, "new one", Location{});
  files.write(2, "new two", Location{});
  files.close(1, Location{});  // written out beside, not yet in place
  EXPECT_EQ(readFile(dir / "OLD"), "old one");
  EXPECT_FALSE(fs::exists(dir / "NEW"));
  files.close(2, Location{});  // the last of the group: both go in place
  EXPECT_EQ(readFile(dir / "OLD"), "new one");
  EXPECT_EQ(readFile(dir / "NEW"), "new two");
#ifndef _WIN32
  // POSIX modes, and a reader keeping the old file: a Windows reader without delete sharing
  // (as this one) gets the new bytes written in place instead (windows/ tests both ways).
  EXPECT_EQ(fs::status(dir / "OLD").permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(oldReader), {}), "old one");
#endif
  EXPECT_EQ(entriesOf(dir), (std::vector<std::string>{"NEW", "OLD"}));
}

// The host's calls, with writes that fail once `full` is set, and room that cannot be
// reserved once `full` or `noRoom` is.
class FillingHost : public testing::ForwardingHost {
 public:
  bool full = false;
  bool noRoom = false;
  int listings = 0;
  void reserve(HostHandle f, std::uint64_t size, Location l) override {
    if ((full || noRoom) && size > 0) throw RunFailure(FailureCode::kDiskFull, l);
    ForwardingHost::reserve(f, size, l);
  }
  void write(HostHandle f, std::string_view bytes, Location l) override {
    if (full && !bytes.empty()) throw RunFailure(FailureCode::kDiskFull, l);
    ForwardingHost::write(f, bytes, l);
  }
  std::optional<std::vector<std::string>> listFolder(const std::string& p, Location l) override {
    ++listings;
    return ForwardingHost::listFolder(p, l);
  }
};

// A group one of whose files fails, or that the run abandons, puts nothing in place and
// leaves nothing beside, whichever file it was and however the rest are closed.
TEST(FileTable, HostPathsAreTakenAsWrittenBelowTheTablesFolderAndJoinTheGroup) {
  namespace fs = std::filesystem;
  ScratchDir dir;
  ScratchDir web;
  fs::create_directory(dir / "www");
  writeFile(dir / "www/top.html", "old page");
  FileTable files(dir.path());
  EXPECT_EQ(files.lookUpHostPath("www/top.html").path,
            files.lookUpHostPath(dir / "www/top.html").path);
  EXPECT_TRUE(files.lookUpHostPath("www/top.html").exists);
  files.openOutput(1, "BLT5", Location{}, Replace::kWhole);
  // Neither brought into the name form (no upper case, no 8.3 cut) nor found by letter case.
  files.openHostOutput(2, "www/top.html", Location{}, Replace::kWhole);
  files.write(2, "new page", Location{});
  files.close(2, Location{});
  files.openHostOutput(2, web / "data.json.long", Location{}, Replace::kWhole);
  files.write(2, "{}", Location{});
  files.close(2, Location{});
  EXPECT_EQ(readFile(dir / "www/top.html"), "old page");  // waits for the group
  EXPECT_FALSE(fs::exists(web / "data.json.long"));
  files.close(1, Location{});
  EXPECT_EQ(readFile(dir / "www/top.html"), "new page");
  EXPECT_EQ(readFile(web / "data.json.long"), "{}");
  EXPECT_EQ(entriesOf(dir), (std::vector<std::string>{"BLT5", "www"}));
  EXPECT_THROW(files.openHostOutput(1, "missing/top.html", Location{}, Replace::kWhole),
               RunFailure);
}

TEST(FileTable, AFailedOrAbandonedGroupLeavesTheOldFiles) {
  enum class Fault { kFirstWriteOut, kSecondWriteOut, kAbandoned, kTableGone };
  for (Fault fault :
       {Fault::kFirstWriteOut, Fault::kSecondWriteOut, Fault::kAbandoned, Fault::kTableGone}) {
    SCOPED_TRACE(static_cast<int>(fault));
    ScratchDir dir;
    writeFile(dir / "PLAIN", "old plain");
    writeFile(dir / "COLOUR", "old colour");
    {
      auto owned = std::make_unique<FillingHost>();
      FillingHost& host = *owned;
      FileTable files(dir.path(), std::move(owned));
      files.openOutput(1, "PLAIN", Location{}, Replace::kWhole);
      files.openOutput(2, "COLOUR", Location{}, Replace::kWhole);
      files.write(1, "new plain", Location{});
      files.write(2, "new colour", Location{});
      if (fault == Fault::kFirstWriteOut) {
        host.full = true;
        EXPECT_RUN_FAILURE(files.close(1, Location{}), FailureCode::kDiskFull);
        host.full = false;
        files.close(2, Location{});
      } else if (fault == Fault::kSecondWriteOut) {
        files.close(1, Location{});
        host.full = true;
        EXPECT_RUN_FAILURE(files.close(2, Location{}), FailureCode::kDiskFull);
      } else if (fault == Fault::kAbandoned) {
        files.abandonReplacements();
        files.closeAll(Location{});
      }
      // kTableGone: the table goes with both open, as when the program stops on a fault.
    }
    EXPECT_EQ(readFile(dir / "PLAIN"), "old plain");
    EXPECT_EQ(readFile(dir / "COLOUR"), "old colour");
    EXPECT_EQ(entriesOf(dir), (std::vector<std::string>{"COLOUR", "PLAIN"}));
  }
}

// A member written in place waits for the members written beside: nothing of it changes
// until they are complete, and a disk without room for its text leaves every old file.
TEST(FileTable, AnInPlaceMemberIsWrittenLastAndOnlyWithRoomForIt) {
  SKIP_WITHOUT_POSIX("symbolic links");
#ifndef _WIN32
  for (bool room : {true, false}) {
    SCOPED_TRACE(room ? "room" : "no room");
    ScratchDir dir;
    writeFile(dir / "TARGET", "old target");
    std::filesystem::create_symlink(dir / "TARGET", dir / "LINK");
    writeFile(dir / "PLAIN", "old plain");
    auto owned = std::make_unique<FillingHost>();
    FillingHost& host = *owned;
    FileTable files(dir.path(), std::move(owned));
    files.openOutput(1, "LINK", Location{}, Replace::kWhole);
    files.openOutput(2, "PLAIN", Location{}, Replace::kWhole);
    files.write(1, "new target, longer than the old", Location{});
    files.write(2, "new plain", Location{});
    files.close(1, Location{});
    EXPECT_EQ(readFile(dir / "TARGET"), "old target");
    host.noRoom = !room;  // the beside file is written out; only the room is missing
    if (room) {
      files.close(2, Location{});
      EXPECT_EQ(readFile(dir / "TARGET"), "new target, longer than the old");
      EXPECT_EQ(readFile(dir / "PLAIN"), "new plain");
    } else {
      EXPECT_RUN_FAILURE(files.close(2, Location{}), FailureCode::kDiskFull);
      EXPECT_EQ(readFile(dir / "TARGET"), "old target");
      EXPECT_EQ(readFile(dir / "PLAIN"), "old plain");
    }
    EXPECT_EQ(entriesOf(dir), (std::vector<std::string>{"LINK", "PLAIN", "TARGET"}));
  }
#endif
}

// The inputs the table read (and the lock's file) are never an output, under any name;
// a file the run wrote itself (the work file, read back) may be written again.
TEST(FileTable, TheRunsInputsAreNeverOutputs) {
  ScratchDir dir;
  writeFile(dir / "RANKLIST.CFG", "cfg");
  writeFile(dir / "USERS.DAT", "users");
  writeFile(dir / "LOCKED", "lock");
  FileTable files(dir.path());
  files.holdLock("LOCKED", Location{});
  files.openInput(1, "RANKLIST.CFG", Location{});
  files.close(1, Location{});
  files.openRecords(1, "USERS.DAT", Location{});
  files.close(1, Location{});
  files.openRecords(1, "MADE.DAT", Location{});  // a missing user file, made by the open
  files.close(1, Location{});
  for (const char* name : {"ranklist.cfg", "USERS.DAT", "LOCKED", "MADE.DAT"}) {
    SCOPED_TRACE(name);
    EXPECT_RUN_FAILURE(files.openOutput(3, name, Location{}), FailureCode::kFileAlreadyOpen);
    EXPECT_TRUE(files.isInUse(files.resolve(name, Location{})));
  }
  files.openOutput(3, "WORK", Location{});
  files.close(3, Location{});
  files.openInput(1, "WORK", Location{});
  files.close(1, Location{});
  files.openOutput(3, "WORK", Location{});
  files.close(3, Location{});
  EXPECT_EQ(readFile(dir / "RANKLIST.CFG"), "cfg");
  EXPECT_EQ(readFile(dir / "USERS.DAT"), "users");
  EXPECT_EQ(readFile(dir / "LOCKED"), "lock");
#ifndef _WIN32
  // A second name of an input is that input.
  std::filesystem::create_hard_link(dir / "USERS.DAT", dir / "ALIAS");
  EXPECT_RUN_FAILURE(files.openOutput(3, "ALIAS", Location{}), FailureCode::kFileAlreadyOpen);
#endif
}

// Each name is looked for on the host once; later opens of it use what was found.
TEST(FileTable, ANameIsFoundOnce) {
  ScratchDir dir;
  writeFile(dir / "RANKLIST.CFG", "cfg");
  auto owned = std::make_unique<FillingHost>();
  FillingHost& host = *owned;
  FileTable files(dir.path(), std::move(owned));
  files.holdLock("RANKLIST.CFG", Location{});
  const int once = host.listings;
  files.openInput(1, "RANKLIST.CFG", Location{});
  files.close(1, Location{});
  files.resolve("RANKLIST.CFG", Location{});
  EXPECT_EQ(host.listings, once);
}

// A link, a second name, another owner's or a read-only file is written in place.
TEST(FileTable, WholeReplacementOfFilesNotOursAloneIsInPlace) {
  SKIP_WITHOUT_POSIX("symbolic and hard links, owners and inodes");
#ifndef _WIN32
  namespace fs = std::filesystem;
  ScratchDir dir;
  writeFile(dir / "TARGET", "old target");
  fs::create_symlink(dir / "TARGET", dir / "LINK");
  writeFile(dir / "SHARED", "old shared");
  fs::create_hard_link(dir / "SHARED", dir / "OTHER");
  std::vector<std::string> names = {"LINK", "SHARED"};
  if (::geteuid() == 0) {  // root may write these; anyone else is refused, as before
    writeFile(dir / "RDONLY", "old read-only");
    fs::permissions(dir / "RDONLY", fs::perms::owner_read);
    writeFile(dir / "NOBODYS", "old nobody's");
    ASSERT_EQ(::chown((dir / "NOBODYS").c_str(), 65534, 65534), 0);
    names.insert(names.end(), {"RDONLY", "NOBODYS"});
  }
  // In place: the same file (inode) as before, under every name it has.
  auto inodeOf = [&](const std::string& name) {
    struct stat info {};
    EXPECT_EQ(::stat((dir / name).c_str(), &info), 0);
    return info.st_ino;
  };
  FileTable files(dir.path());
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    const ino_t before = inodeOf(name);
    files.openOutput(1, name, Location{}, Replace::kWhole);
    files.write(1, "new " + name, Location{});
    files.close(1, Location{});
    EXPECT_EQ(inodeOf(name), before);
  }
  EXPECT_TRUE(fs::is_symlink(dir / "LINK"));
  EXPECT_EQ(readFile(dir / "TARGET"), "new LINK");
  EXPECT_EQ(readFile(dir / "OTHER"), "new SHARED");
  if (::geteuid() == 0) {
    EXPECT_EQ(readFile(dir / "RDONLY"), "new RDONLY");
    EXPECT_EQ(fs::status(dir / "RDONLY").permissions(), fs::perms::owner_read);
    EXPECT_EQ(readFile(dir / "NOBODYS"), "new NOBODYS");
    struct stat info {};
    ASSERT_EQ(::stat((dir / "NOBODYS").c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, 65534u);
  }
#endif
}

// The lock of a file is held as long as the table that took it lives; another table
// (as another run) waits for it. A missing file is no failure and holds nothing.
TEST(FileTable, ALockWaitsForTheTableHoldingIt) {
  ScratchDir dir;
  writeFile(dir / "RANKLIST.CFG", "x");
  auto first = std::make_unique<FileTable>(dir.path());
  first->holdLock("ranklist.cfg", Location{});
  std::atomic<bool> secondHasIt = false;
  std::thread second([&] {
    FileTable other(dir.path());
    other.holdLock("RANKLIST.CFG", Location{});
    secondHasIt = true;
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_FALSE(secondHasIt);
  first.reset();
  second.join();
  EXPECT_TRUE(secondHasIt);
  FileTable missing(dir.path());
  missing.holdLock("NOSUCH.CFG", Location{});
  EXPECT_EQ(readFile(dir / "RANKLIST.CFG"), "x");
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
