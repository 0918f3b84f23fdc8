// What a console stop (Ctrl-C, Ctrl-Break, a closed console) removes before the process ends:
// the files written beside and not yet put in place or discarded, and the room reserved in a
// bulletin written in place whose new text is not written yet. The handler itself ends the
// process, so its work is called here directly; that Windows calls the handler is shown under
// wine by the end-to-end tests (tests/e2e_windows/whole_run_test.sh).

#include "platform/windows/stop_cleanup_windows.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/host_files.h"
#include "test_support.h"

namespace ranklist::platform {
namespace {

using ranklist::testing::readFile;
using ranklist::testing::ScratchDir;
using ranklist::testing::writeFile;

constexpr Location kHere{6, 0x10};

bool exists(const std::string& path) { return std::filesystem::exists(path); }

TEST(WindowsStopCleanup, AStopRemovesWhatIsBesideAndNothingPutInPlaceOrDiscarded) {
  ScratchDir dir;
  writeFile(dir / "BLT5", "old plain");
  writeFile(dir / "BLT5C", "old colour");
  writeFile(dir / "BLT6", "old other");
  auto host = makeHostFiles();
  std::string plain, colour, other;
  const HostHandle plainFile = host->openReplacement(dir / "BLT5", plain, kHere);
  const HostHandle colourFile = host->openReplacement(dir / "BLT5C", colour, kHere);
  const HostHandle otherFile = host->openReplacement(dir / "BLT6", other, kHere);
  ASSERT_FALSE(plain.empty() || colour.empty() || other.empty());
  host->write(plainFile, "new plain", kHere);
  host->close(plainFile, kHere);
  host->putInPlace(plain, dir / "BLT5", kHere);
  host->release(otherFile);
  host->discard(other);
  writeFile(other, "a later file of that name");  // no longer ours to remove
  cleanUpForStop();
  host->release(colourFile);
  EXPECT_FALSE(exists(colour));
  EXPECT_EQ(readFile(dir / "BLT5"), "new plain");
  EXPECT_EQ(readFile(dir / "BLT5C"), "old colour");
  EXPECT_EQ(readFile(other), "a later file of that name");
}

// A bulletin with a second name is written in place: a stop after its room is reserved cuts it
// back to the old text; one after its new text is written leaves that.
TEST(WindowsStopCleanup, AStopGivesAGrownBulletinItsOldLengthBack) {
  ScratchDir dir;
  writeFile(dir / "BLT5", "the old bulletin");
  ASSERT_TRUE(::CreateHardLinkW(std::filesystem::path(dir / "SECOND").wstring().c_str(),
                                std::filesystem::path(dir / "BLT5").wstring().c_str(), nullptr));
  auto host = makeHostFiles();
  std::string beside;
  HostHandle file = host->openReplacement(dir / "BLT5", beside, kHere);
  ASSERT_TRUE(beside.empty());
  host->reserve(file, 5000, kHere);
  ASSERT_EQ(readFile(dir / "BLT5").size(), 5000u);
  cleanUpForStop();
  EXPECT_EQ(readFile(dir / "BLT5"), "the old bulletin");
  host->release(file);
  EXPECT_EQ(readFile(dir / "BLT5"), "the old bulletin");

  file = host->openReplacement(dir / "BLT5", beside, kHere);
  host->reserve(file, 5000, kHere);
  const std::string text(3000, 'n');
  host->overwrite(file, text, kHere);
  cleanUpForStop();
  host->close(file, kHere);
  EXPECT_EQ(readFile(dir / "SECOND"), text);
}

}  // namespace
}  // namespace ranklist::platform
