/*
 * Checks how a path written with backslashes, drive letters and mixed case is matched to an entry
 * on the host's disk. Each test fills a ScratchDir, passes an absolute folder below it to
 * resolveHostPath as the start for relative paths, and compares the resulting path and exists flag
 * with what was put on disk. Folders keep their spelling from the disk, while a last component
 * without a match comes back in its canonical upper-case form. The final test feeds pairs of such
 * results to sameResolvedFile.
 */
#include "platform/host_path.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "test_support.h"

namespace ranklist::platform {
namespace {

using ranklist::testing::ScratchDir;
using ranklist::testing::writeFile;

TEST(HostPath, ComponentsMatchByNameForm) {
  ScratchDir dir;
  const std::unique_ptr<HostFiles> host = makeHostFiles();
  std::filesystem::create_directories(dir / "bbs/Data");
  writeFile(dir / "bbs/Data/users.dat", "");
  writeFile(dir / "bbs/Data/bulletinsC", "");  // form BULLETIN.SC, but not that name
  const std::string root = host->absoluteDirectory(dir.path());
  auto resolve = [&](std::string_view path) {
    return resolveHostPath(*host, path, root, Location{});
  };
  EXPECT_EQ(resolve("BBS\\DATA\\USERS.DAT").path, root + "/bbs/Data/users.dat");
  EXPECT_TRUE(resolve("BBS\\DATA\\USERS.DAT").exists);
  EXPECT_EQ(resolve("bbs/data/BULLETIN.SC").path, root + "/bbs/Data/BULLETIN.SC");
  EXPECT_FALSE(resolve("bbs/data/BULLETIN.SC").exists);
  EXPECT_EQ(resolve("BBS\\DATA\\NewFile.txt").path, root + "/bbs/Data/NEWFILE.TXT");
  EXPECT_FALSE(resolve("BBS\\DATA\\NewFile.txt").exists);
  // The dot steps cancel out: BBS, back up, BBS again, stay, DATA leaves BBS\DATA, which is found
  // on disk as bbs/Data.
  EXPECT_EQ(resolve("BBS\\..\\BBS\\.\\DATA").path, root + "/bbs/Data");
  // Only the last component may be missing; a missing folder on the way is a failure, not a path
  // with exists false.
  EXPECT_RUN_FAILURE(resolve("BBS\\NOPE\\USERS"), FailureCode::kPathNotFound);
  // USERS.DAT is there but is a file, so it cannot serve as a folder and fails with the same code.
  EXPECT_RUN_FAILURE(resolve("BBS\\DATA\\USERS.DAT\\X"), FailureCode::kPathNotFound);
  // A leading parent step climbs from the folder passed in, here from bbs/Data to bbs.
  EXPECT_EQ(resolveHostPath(*host, "..\\X", root + "/bbs/Data", Location{}).path, root + "/bbs/X");
}

// A host with one file system lets the drive letter name nothing; Windows takes that drive
// (tests/platform/windows).
TEST(HostPath, OnAHostWithoutDrivesTheLetterNamesNothing) {
  SKIP_WITHOUT_POSIX("one file system without drives");
  ScratchDir dir;
  const std::unique_ptr<HostFiles> host = makeHostFiles();
  writeFile(dir / "users", "");
  const std::string root = host->absoluteDirectory(dir.path());
  // No backslash follows the letter, so the path is relative and starts at root.
  EXPECT_EQ(resolveHostPath(*host, "D:USERS", root, Location{}).path, root + "/users");
  // The backslash makes the path absolute, so root plays no part and the result is the top of the
  // host's file system.
  EXPECT_EQ(resolveHostPath(*host, "q:\\", root, Location{}).path, "/");
}

// Only letter case is ignored: a longer name that the path form would cut to the
// wanted one is another file, never read or written for it.
TEST(HostPath, OnlyLetterCaseIsIgnored) {
  struct Case {
    const char* onDisk;
    const char* written;
    const char* found;  // the entry the lookup gives
  };
  // Take bulletinsC: its ten characters are cut after the eighth to BULLETIN.SC, which differs
  // from the name on disk by more than case, so the lookup misses it. blt5C is short enough to
  // stay whole, so BLT5C finds it.
  const std::vector<Case> cases = {
      {"userfile.data", "USERFILE.DAT", "USERFILE.DAT"},
      {"usertemp.prnold", "USERTEMP.PRN", "USERTEMP.PRN"},
      {"bulletin.ansi", "bulletin.ans", "BULLETIN.ANS"},
      {"bulletinsC", "bulletinsC", "BULLETIN.SC"},
      {"longername", "LONGERNA.ME", "LONGERNA.ME"},
      {"usertemp.prn", "USERTEMP.PRN", "usertemp.prn"},
      {"UserTemp.Prn", "usertemp.prn", "UserTemp.Prn"},
      {"blt5C", "BLT5C", "blt5C"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.onDisk);
    // A fresh folder for each case, since files left from an earlier one, such as usertemp.prn
    // before UserTemp.Prn, could match as well.
    ScratchDir dir;
    const std::unique_ptr<HostFiles> host = makeHostFiles();
    writeFile(dir / c.onDisk, "x");
    const std::string root = host->absoluteDirectory(dir.path());
    const ResolvedFile file = resolveHostPath(*host, c.written, root, Location{});
    EXPECT_EQ(file.path, root + "/" + c.found);
    // The file counts as existing just when the expected entry is spelled as on disk; in the other
    // cases the result is the canonical name of a file not yet there.
    EXPECT_EQ(file.exists, std::string(c.found) == c.onDisk);
  }
}

TEST(HostPath, ExactSpellingWinsAmongSeveralMatches) {
  SKIP_WITHOUT_POSIX("several names differing only in letter case");
  ScratchDir dir;
  const std::unique_ptr<HostFiles> host = makeHostFiles();
  for (const char* name : {"users", "Users", "USERS", "uSers"}) writeFile(dir / name, name);
  const std::string root = host->absoluteDirectory(dir.path());
  // USERS comes before Users in byte order, so this result shows that the spelling as written is
  // tried ahead of that order.
  EXPECT_EQ(resolveHostPath(*host, "Users", root, Location{}).path, root + "/Users");
  EXPECT_EQ(resolveHostPath(*host, "usERS", root, Location{}).path, root + "/USERS");
  // With USERS gone, neither the written nor the upper-case spelling is on disk. Of Users, uSers
  // and users, the first in byte order is taken, as capitals sort before small letters.
  std::filesystem::remove(dir / "USERS");
  EXPECT_EQ(resolveHostPath(*host, "usERS", root, Location{}).path, root + "/Users");  // byte order
}

TEST(HostPath, SameFileByPathOrInode) {
  SKIP_WITHOUT_POSIX("symbolic and hard links");
  ScratchDir dir;
  const std::unique_ptr<HostFiles> host = makeHostFiles();
  writeFile(dir / "USERS", "x");
  // The relative target is looked up in the link's own folder. LINK thus has a different path from
  // USERS but leads to the same file.
  std::filesystem::create_symlink("USERS", dir / "LINK");
  const std::string root = host->absoluteDirectory(dir.path());
  ResolvedFile users = resolveHostPath(*host, "USERS", root, Location{});
  EXPECT_TRUE(sameResolvedFile(users, resolveHostPath(*host, "users", root, Location{})));
  EXPECT_TRUE(sameResolvedFile(users, resolveHostPath(*host, "LINK", root, Location{})));
  EXPECT_FALSE(sameResolvedFile(users, resolveHostPath(*host, "OTHER", root, Location{})));
  // Neither file exists, so the paths decide: the fourth extension character is dropped and both
  // names become BLT.TXT.
  EXPECT_TRUE(sameResolvedFile(resolveHostPath(*host, "BLT.TXT", root, Location{}),
                               resolveHostPath(*host, "BLT.TXTC", root, Location{})));
}

}  // namespace
}  // namespace ranklist::platform
