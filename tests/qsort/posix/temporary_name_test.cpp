// The temporary file carries the sorter's own process id, in the shape ranklist looks for
// when it removes what a killed sorter left: ".QSORT.<pid>.<suffix>" beside FILE.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "file_io.h"

namespace ranklist::qsort {
namespace {

namespace fs = std::filesystem;

TEST(QsortTemporaryName, TheTemporaryFileIsNamedWithThisProcessIdBesideFile) {
  const fs::path dir =
      fs::temp_directory_path() / ("qsort-temporary-name-" + std::to_string(std::random_device()()));
  fs::create_directories(dir);
  std::ofstream(dir / "USERTEMP.PRN", std::ios::binary) << "old\r\n";
  const std::string target = findFile((dir / "USERTEMP.PRN").string());
  std::vector<std::string> names;
  {
    ReplacementFile out(target, readWholeFile(target, 1).kept);
    for (const auto& entry : fs::directory_iterator(dir)) {
      names.push_back(entry.path().filename().string());
    }
  }
  fs::remove_all(dir);
  ASSERT_EQ(names.size(), 2u);
  const std::string temporary = names[0] == "USERTEMP.PRN" ? names[1] : names[0];
  EXPECT_TRUE(std::regex_match(
      temporary, std::regex("\\.QSORT\\." + std::to_string(::getpid()) + "\\.[A-Za-z0-9]{6}")))
      << temporary;
}

}  // namespace
}  // namespace ranklist::qsort
