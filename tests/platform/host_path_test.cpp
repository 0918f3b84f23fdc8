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
  std::filesystem::create_directories(dir / "bbs/Data");
  writeFile(dir / "bbs/Data/users.dat", "");
  writeFile(dir / "bbs/Data/bulletinsC", "");  // form BULLETIN.SC
  const std::string root = absoluteDirectory(dir.path());
  auto resolve = [&](std::string_view path) {
    return resolveHostPath(path, root, Location{});
  };
  EXPECT_EQ(resolve("BBS\\DATA\\USERS.DAT").path, root + "/bbs/Data/users.dat");
  EXPECT_TRUE(resolve("BBS\\DATA\\USERS.DAT").exists);
  EXPECT_EQ(resolve("bbs/data/BULLETIN.SC").path, root + "/bbs/Data/bulletinsC");
  EXPECT_EQ(resolve("BBS\\DATA\\NewFile.txt").path, root + "/bbs/Data/NEWFILE.TXT");
  EXPECT_FALSE(resolve("BBS\\DATA\\NewFile.txt").exists);
  EXPECT_EQ(resolve("BBS\\..\\BBS\\.\\DATA").path, root + "/bbs/Data");
  EXPECT_RUN_FAILURE(resolve("BBS\\NOPE\\USERS"), FailureCode::kPathNotFound);
  EXPECT_RUN_FAILURE(resolve("BBS\\DATA\\USERS.DAT\\X"), FailureCode::kPathNotFound);
  EXPECT_EQ(resolveHostPath("..\\X", root + "/bbs/Data", Location{}).path, root + "/bbs/X");
}

TEST(HostPath, ExactSpellingWinsAmongSeveralMatches) {
  ScratchDir dir;
  for (const char* name : {"users", "Users", "USERS", "uSers"}) writeFile(dir / name, name);
  const std::string root = absoluteDirectory(dir.path());
  EXPECT_EQ(resolveHostPath("Users", root, Location{}).path, root + "/Users");
  EXPECT_EQ(resolveHostPath("usERS", root, Location{}).path, root + "/USERS");
  std::filesystem::remove(dir / "USERS");
  EXPECT_EQ(resolveHostPath("usERS", root, Location{}).path, root + "/Users");  // byte order
}

TEST(HostPath, SameFileByPathOrInode) {
  ScratchDir dir;
  writeFile(dir / "USERS", "x");
  std::filesystem::create_symlink("USERS", dir / "LINK");
  const std::string root = absoluteDirectory(dir.path());
  HostFile users = resolveHostPath("USERS", root, Location{});
  EXPECT_TRUE(sameHostFile(users, resolveHostPath("users", root, Location{})));
  EXPECT_TRUE(sameHostFile(users, resolveHostPath("LINK", root, Location{})));
  EXPECT_FALSE(sameHostFile(users, resolveHostPath("OTHER", root, Location{})));
  EXPECT_TRUE(sameHostFile(resolveHostPath("BLT.TXT", root, Location{}),
                           resolveHostPath("BLT.TXTC", root, Location{})));
}

}  // namespace
}  // namespace ranklist::platform
