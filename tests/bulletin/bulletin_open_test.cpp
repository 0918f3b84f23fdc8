// Opening the bulletins: the names of the two files, refusals before anything
// is opened, replacement of an old bulletin, and a full disk.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <optional>

#include "bulletin/bulletin_writer.h"
#include "bulletin_fixture.h"
#include "runtime/locations.h"

namespace ranklist::bulletin {
namespace {

namespace fs = std::filesystem;
using namespace ranklist::bulletin::testing;
using ranklist::testing::FileSizeLimit;
using ranklist::testing::readFile;
using ranklist::testing::TestRun;
using ranklist::testing::writeFile;

// Every entry below the scratch folder with its bytes ("<dir>" for folders,
// "-> target" for links).
std::map<std::string, std::string> snapshot(const TestRun& t) {
  std::map<std::string, std::string> entries;
  for (const auto& entry : fs::recursive_directory_iterator(t.dir.path())) {
    std::string name = fs::relative(entry.path(), t.dir.path()).string();
    if (entry.is_symlink()) {
      entries[name] = "-> " + fs::read_symlink(entry.path()).string();
    } else if (entry.is_directory()) {
      entries[name] = "<dir>";
    } else {
      entries[name] = readFile(entry.path().string());
    }
  }
  return entries;
}

// Makes the entries a case needs, in the notation of snapshot().
void plant(const TestRun& t, const std::map<std::string, std::string>& entries) {
  for (const auto& [name, bytes] : entries) {
    if (bytes == "<dir>") {
      fs::create_directories(t.path(name));
    } else if (bytes.rfind("-> ", 0) == 0) {
      fs::create_symlink(bytes.substr(3), t.path(name));
    } else {
      writeFile(t.path(name), bytes);
    }
  }
}

struct RefusalCase {
  const char* what;
  std::string bulletinPath;
  std::string userFilePath;
  std::map<std::string, std::string> entries;  // made before the run
  FailureCode code;
  Location location;
  std::string leftEmpty;  // a file the failed step leaves empty
};

TEST(WriteBulletin, RefusedNamesStopBeforeTheFilesAreTouched) {
  const std::string old = "an old bulletin\r\n";
  const std::string users(256, 'u');
  std::string deep;  // 13 folders: "C:\" and the plain form make 128 characters
  for (int i = 10; i <= 22; ++i) deep += "FOLDER" + std::to_string(i) + "/";
  using enum FailureCode;
  // clang-format off
  const RefusalCase cases[] = {
      {"empty path", "", "USERS.DAT", {}, kBadFileNameOrNumber, loc::kBulletinPlainName, ""},
      {"missing folder", "NOPE\\BLT5", "USERS.DAT", {}, kPathNotFound, loc::kBulletinPlainName, ""},
      {"refused character", "BLT*5", "USERS.DAT", {}, kBadFileName, loc::kBulletinPlainName, ""},
      {"colour form over 129 characters", deep + "BULLETIN", "USERS.DAT", {{deep, "<dir>"}},
       kBadFileName, loc::kBulletinColourName, ""},
      {"three-letter extension: the C falls away", "blt.txt", "USERS.DAT", {{"BLT.TXT", old}},
       kFileAlreadyOpen, loc::kBulletinSameFile, ""},
      {"eleven characters without a dot", "BULLETINTXT", "USERS.DAT", {{"BULLETIN.TXT", old}},
       kFileAlreadyOpen, loc::kBulletinSameFile, ""},
      {"plain names the user file", "users", "USERS", {{"USERS", users}},
       kFileAlreadyOpen, loc::kBulletinSameFile, ""},
      {"colour names the user file", "BBS/USERS", "BBS\\USERSC", {{"BBS", "<dir>"}, {"BBS/USERSC", users}},
       kFileAlreadyOpen, loc::kBulletinSameFile, ""},
      {"plain names RANKLIST.CFG", "Ranklist.Cfg", "USERS.DAT", {},
       kFileAlreadyOpen, loc::kBulletinSameFile, ""},
      {"plain is a link to RANKLIST.CFG", "CFGLINK", "USERS.DAT", {{"CFGLINK", "-> RANKLIST.CFG"}},
       kFileAlreadyOpen, loc::kBulletinSameFile, ""},
      // The plain one, opened first, is written beside the old and never put in place.
      {"colour name is a folder", "BLT5", "USERS.DAT", {{"BLT5", old}, {"BLT5C", "<dir>"}},
       kPathFileAccessError, loc::kBulletinOpenColour, ""},
  };
  // clang-format on
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.what);
#ifdef _WIN32
    // The links of a POSIX host: a Windows build cannot make them.
    if (std::string(c.what).find("link") != std::string::npos) continue;
#endif
    TestRun t;
    prepareBoard(t, "Board");
    t.config.bulletinPath = c.bulletinPath;
    t.config.userFilePath = c.userFilePath;
    plant(t, c.entries);
    readInputs(t);
    std::map<std::string, std::string> expected = snapshot(t);
    if (!c.leftEmpty.empty()) expected[c.leftEmpty] = "";
    std::optional<RunFailure> failure;
    try {
      writeBulletin(t.files, t.screen, t.clock, t.config, t.rankings);
    } catch (const RunFailure& caught) {
      failure = caught;
    }
    if (failure) {
      EXPECT_EQ(messageText(failure->code()), messageText(c.code));
      EXPECT_EQ(formatLocation(failure->location()), formatLocation(c.location));
    } else {
      ADD_FAILURE() << "the bulletin was written";
    }
    t.files.abandonReplacements();  // as the failure stop does
    t.files.closeAll(loc::failStopClose(1));
    EXPECT_EQ(snapshot(t), expected);
  }
}

struct NameCase {
  std::string bulletinPath;
  std::string plainFile;
  std::string colourFile;
};

TEST(WriteBulletin, ColourNameAndReplacedFiles) {
  const NameCase cases[] = {
      {"BULLETIN", "BULLETIN", "BULLETIN.C"},  // the C becomes a one-letter extension
      {"bulletins", "BULLETIN.S", "BULLETIN.SC"},
      {"BLT.T", "BLT.T", "BLT.TC"},
      {"C:blt5", "blt5", "BLT5C"},  // an existing entry keeps its own spelling
  };
  for (const NameCase& c : cases) {
    SCOPED_TRACE(c.bulletinPath);
    TestRun t;
    prepareBoard(t, "Board");
    t.config.bulletinPath = c.bulletinPath;
    // Old bulletins longer than the new ones: nothing of them may remain.
    writeFile(t.path(c.plainFile), std::string(5000, 'p'));
    writeFile(t.path(c.colourFile), std::string(5000, 'c'));
    writeBulletin(t.files, t.screen, t.clock, t.config, t.rankings);
    t.files.closeAll(loc::kEndCloseAll);
    EXPECT_EQ(readFile(t.path(c.plainFile)), expectedPlain(boardOf(t)));
    EXPECT_EQ(readFile(t.path(c.colourFile)), expectedColour(boardOf(t)));
    EXPECT_EQ(snapshot(t).size(), 4u);
  }
}

TEST(WriteBulletin, NewColourFileTakesTheCanonicalName) {
  TestRun t;
  prepareBoard(t, "Board");
  t.config.bulletinPath = "bulletin";
  writeBulletin(t.files, t.screen, t.clock, t.config, t.rankings);
  t.files.closeAll(loc::kEndCloseAll);
  EXPECT_EQ(readFile(t.path("BULLETIN")), expectedPlain(boardOf(t)));
  EXPECT_EQ(readFile(t.path("BULLETIN.C")), expectedColour(boardOf(t)));
}

// Both bulletins links (written in place) on a disk without room for either text: the room is
// asked for before any old byte changes, so both old texts stay whole, at their old lengths.
TEST(WriteBulletin, FullDiskFailsWhenTheTextIsWrittenOut) {
  SKIP_WITHOUT_POSIX("symbolic links and a file size limit");
  TestRun t;
  prepareBoard(t, "Board");
  writeFile(t.path("PLAIN"), "old plain");
  writeFile(t.path("COLOUR"), "old colour");
  fs::create_symlink("PLAIN", t.path("BLT5"));
  fs::create_symlink("COLOUR", t.path("BLT5C"));
  const std::size_t entries = snapshot(t).size();
  const FileSizeLimit full(64);
  writeBulletin(t.files, t.screen, t.clock, t.config,
                t.rankings);  // the text is still in the buffer
  EXPECT_RUN_FAILURE(t.files.closeAll(loc::kEndCloseAll), FailureCode::kDiskFull);
  EXPECT_FALSE(t.files.isOpen(1));
  EXPECT_FALSE(t.files.isOpen(2));
  EXPECT_EQ(readFile(t.path("PLAIN")), "old plain");
  EXPECT_EQ(readFile(t.path("COLOUR")), "old colour");
  EXPECT_EQ(snapshot(t).size(), entries);
}

}  // namespace
}  // namespace ranklist::bulletin
