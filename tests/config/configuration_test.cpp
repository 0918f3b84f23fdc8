/*
 * Checks how the first four lines of RANKLIST.CFG become the configuration and which failure code
 * stops the run when they cannot be read. Each case writes the file into the folder of its own
 * TestRun and loads it through that run's file table, so no case sees another's files. The
 * successful byte-for-byte cases also check that loading leaves the file closed and unchanged.
 */
#include "config/configuration.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "test_support.h"

namespace ranklist::config {
namespace {

using ranklist::testing::readFile;
using ranklist::testing::TestRun;
using ranklist::testing::writeFile;

TEST(LoadConfiguration, TakesTheFirstFourLinesExactlyAsRead) {
  struct Case {
    std::string bytes;
    Configuration want;
  };
  // Only CR LF is stripped; blanks and empty lines survive. The case with a NUL byte passes its
  // length, 28, because a plain literal would end at the NUL; the loader drops that byte, so
  // "T\0x" reads as "Tx".
  const std::vector<Case> cases = {
      {"My Board\r\nSysop\r\nB5\r\nUSERS\r\n", {"My Board", "Sysop", "B5", "USERS"}},
      {"My Board\r\nSysop\r\nB5\r\nUSERS", {"My Board", "Sysop", "B5", "USERS"}},
      {" Title  \r\n\r\nB5 \r\nC:\\BBS\\USERS\r\n\x1a junk",
       {" Title  ", "", "B5 ", "C:\\BBS\\USERS"}},
      {std::string("T\0x\r\nS\r\nB\r\nU\r\n5\r\n6\r\n\x1b[2J\r\n\xff\xfe", 28),
       {"Tx", "S", "B", "U"}},
      // An end mark inside line 4 ends that line (and the file).
      {"a\r\nb\r\nc\r\nd\x1a\r\n", {"a", "b", "c", "d"}},
  };
  for (const Case& c : cases) {
    TestRun t;
    writeFile(t.path("RANKLIST.CFG"), c.bytes);
    t.config = loadConfiguration(t.files, t.notes);
    EXPECT_EQ(t.config.boardTitle, c.want.boardTitle);
    EXPECT_EQ(t.config.excludedName, c.want.excludedName);
    EXPECT_EQ(t.config.bulletinPath, c.want.bulletinPath);
    EXPECT_EQ(t.config.userFilePath, c.want.userFilePath);
    // A file number still in use refuses another open, so the loader has to give number 1 back.
    EXPECT_FALSE(t.files.isOpen(1));
    EXPECT_EQ(readFile(t.path("RANKLIST.CFG")), c.bytes);
  }
}

TEST(LoadConfiguration, FindsTheFileWhateverItsLetterCase) {
  TestRun t;
  writeFile(t.path("ranklist.cfg"), "a\r\nb\r\nc\r\nd\r\n");
  t.config = loadConfiguration(t.files, t.notes);
  EXPECT_EQ(t.config.userFilePath, "d");
}

TEST(LoadConfiguration, BadFilesStopTheRun) {
  struct Case {
    const char* what;
    std::string bytes;
    FailureCode code;
  };
  // A lone line feed does not end a line, so "a\nb\nc\nd\n" is a single line and the second read
  // meets the end of the file. The literal with the end mark is split because \x1ad would be taken
  // as one hex escape.
  const std::vector<Case> cases = {
      {"empty", "", FailureCode::kInputPastEndOfFile},
      {"three lines", "a\r\nb\r\nc\r\n", FailureCode::kInputPastEndOfFile},
      {"line feeds only", "a\nb\nc\nd\n", FailureCode::kInputPastEndOfFile},
      {"end mark before line 4",
       "a\r\nb\r\nc\r\n\x1a"
       "d\r\n",
       FailureCode::kInputPastEndOfFile},
      {"huge line", std::string(40000, 'x') + "\r\nb\r\nc\r\nd\r\n",
       FailureCode::kOutOfStringSpace},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestRun t;
    writeFile(t.path("RANKLIST.CFG"), c.bytes);
    EXPECT_RUN_FAILURE(loadConfiguration(t.files, t.notes), c.code);
  }
}

TEST(LoadConfiguration, MissingOrFolderIsRefused) {
  TestRun missing;
  EXPECT_RUN_FAILURE(loadConfiguration(missing.files, missing.notes), FailureCode::kFileNotFound);

  TestRun folder;
  // A folder of the right name is found, so it must fail differently from a missing file.
  std::filesystem::create_directory(folder.path("RANKLIST.CFG"));
  EXPECT_RUN_FAILURE(loadConfiguration(folder.files, folder.notes), FailureCode::kPathFileAccessError);
}

}  // namespace
}  // namespace ranklist::config
