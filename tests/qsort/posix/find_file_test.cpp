// Finding FILE through symbolic links, which the sorter walks itself so that each link can be
// checked before it is followed: the result is the file behind every link, named without any.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "file_io.h"

namespace ranklist::qsort {
namespace {

namespace fs = std::filesystem;

TEST(QsortFindFile, LinksAreFollowedToTheFileBehindThemAndALoopIsAnError) {
  const fs::path dir = fs::weakly_canonical(
      fs::temp_directory_path() / ("qsort-find-file-" + std::to_string(std::random_device()())));
  fs::create_directories(dir / "data" / "deep");
  std::ofstream(dir / "data" / "REAL.PRN") << "x\r\n";
  fs::create_symlink("data/REAL.PRN", dir / "REL");                 // relative
  fs::create_symlink(dir / "data" / "REAL.PRN", dir / "ABS");       // absolute
  fs::create_symlink("REL", dir / "CHAIN");                         // a link to a link
  fs::create_symlink("data/deep", dir / "DEEP");                    // a folder on the way
  fs::create_symlink("LOOP", dir / "LOOP");
  const std::string real = (dir / "data" / "REAL.PRN").string();
  for (const char* name : {"REL", "ABS", "CHAIN", "DEEP/../REAL.PRN", "data/./REAL.PRN",
                           "DEEP/../../data/REAL.PRN"}) {
    EXPECT_EQ(findFile((dir / name).string()), real) << name;
  }
  for (const char* name : {"LOOP", "REL/", "data/REAL.PRN/x", "MISSING"}) {
    EXPECT_THROW(findFile((dir / name).string()), IoError) << name;
  }
  fs::remove_all(dir);
}

}  // namespace
}  // namespace ranklist::qsort
