/*
 * Checks how toPathForm reduces a written path to upper-case names of at most eight characters
 * with an extension of at most three. A table covers accepted and refused spellings through
 * fullText, and the later tests look at the drive, the parent steps, the written and canonical
 * components and the length limit. Refusals arrive as run failures, with a code of their own for
 * the empty path.
 */
#include "platform/path_form.h"

#include <gtest/gtest.h>

#include "test_support.h"

namespace ranklist::platform {
namespace {

struct FormCase {
  std::string path;
  std::string full;  // the full form, or "" when the path is refused
};

TEST(PathForm, CanonicalFormsAndRefusals) {
  // A name without a dot is split after its eighth character, and what exceeds three extension
  // characters is dropped: ABCDEFGHIJKC gives ABCDEFGH, then IJK, and loses the C. With a dot, a
  // first part longer than eight is refused instead, as TOOLONGNAME.TXT shows. Blanks are ordinary
  // characters, so MY FILE keeps its trailing one as the eighth, and the byte E9 is not changed by
  // the upper-casing.
  const std::vector<FormCase> cases = {
      {"users.dat", "C:\\USERS.DAT"},
      {"C:\\BBS\\Users.Dat", "C:\\BBS\\USERS.DAT"},
      {"c:/bbs/users", "C:\\BBS\\USERS"},
      {"C:USERS", "C:\\USERS"},
      {"B5", "C:\\B5"},
      {"B5C", "C:\\B5C"},
      {"BULLETIN", "C:\\BULLETIN"},
      {"BULLETINC", "C:\\BULLETIN.C"},
      {"ABCDEFGHI", "C:\\ABCDEFGH.I"},
      {"ABCDEFGHIC", "C:\\ABCDEFGH.IC"},
      {"ABCDEFGHIJ", "C:\\ABCDEFGH.IJ"},
      {"ABCDEFGHIJC", "C:\\ABCDEFGH.IJC"},
      {"ABCDEFGHIJK", "C:\\ABCDEFGH.IJK"},
      {"ABCDEFGHIJKC", "C:\\ABCDEFGH.IJK"},
      {"BLT.TXT", "C:\\BLT.TXT"},
      {"BLT.TXTC", "C:\\BLT.TXT"},
      {"BLT.TXT   ", "C:\\BLT.TXT"},
      {"BLT.TX", "C:\\BLT.TX"},
      {"BLT.TXC", "C:\\BLT.TXC"},
      {"BLT.", "C:\\BLT"},
      {"MY FILE ", "C:\\MY FILE "},
      {"DIR\\.\\SUB\\..\\X", "C:\\DIR\\X"},
      {"\\..\\X", "C:\\X"},
      {"\xe9t\xe9.dat", "C:\\\xe9T\xe9.DAT"},
      {"TOOLONGNAME.TXT", ""},
      {"A.B.C", ""},
      {".HIDDEN", ""},
      {"A*.TXT", ""},
      {"WHAT?", ""},
      {"A\"B", ""},
      {"A+B", ""},
      {"A,B", ""},
      {"A;B", ""},
      {"A<B", ""},
      {"A=B", ""},
      {"A>B", ""},
      {"A[B", ""},
      {"A]B", ""},
      {"A|B", ""},
      {"A:B", "C:\\B"},
      {"AB:C", ""},
      {"1:X", ""},
      {"A\tB", ""},
      {"A\x01", ""},
      {"A\x1f", ""},  // the last byte below the blank
      {"\x1f" "B", ""},
      {"DIR\x1f\\X", ""},
      {"A B\x7f", "C:\\A B\x7f"},
      {"DIR\\\\X", ""},
      {"DIR\\", ""},
  };
  for (const FormCase& c : cases) {
    // PrintToString escapes control bytes, so a failing case such as the one with a tab stays
    // readable.
    SCOPED_TRACE(::testing::PrintToString(c.path));
    if (c.full.empty()) {
      EXPECT_RUN_FAILURE(toPathForm(c.path, Location{}), FailureCode::kBadFileName);
    } else {
      EXPECT_EQ(toPathForm(c.path, Location{}).fullText(), c.full);
    }
  }
}

// The letter is stored in upper case, or as 0 when none is written. Whether the path is absolute
// depends on the separator after the letter, not on the letter: D:USERS is relative, while \BBS is
// absolute without a drive.
TEST(PathForm, TheDriveLetterIsKeptBesideTheForm) {
  struct DriveCase {
    const char* path;
    char drive;
    bool absolute;
  };
  for (const DriveCase& c :
       {DriveCase{"c:\\bbs\\users", 'C', true}, DriveCase{"D:USERS", 'D', false},
        DriveCase{"z:/", 'Z', true}, DriveCase{"\\BBS", 0, true}, DriveCase{"USERS", 0, false}}) {
    const PathForm form = toPathForm(c.path, Location{});
    EXPECT_EQ(form.drive, c.drive) << c.path;
    EXPECT_EQ(form.absolute, c.absolute) << c.path;
  }
  // The full text begins with C: whatever letter was written, so code that needs the drive must
  // read the drive field.
  EXPECT_EQ(toPathForm("D:\\BBS\\USERS", Location{}).fullText(), "C:\\BBS\\USERS");
}

TEST(PathForm, EmptyPathIsBadFileNameOrNumber) {
  EXPECT_RUN_FAILURE(toPathForm("", Location{}), FailureCode::kBadFileNameOrNumber);
}

TEST(PathForm, LengthLimitCountsTheFullForm) {
  // "C:\" and thirteen folders of eight characters take 119 characters.
  std::string folders;
  for (int i = 0; i < 13; ++i) folders += "abcdefgh\\";
  // The 119 characters, one more backslash and the nine of abcde.ext make 129, the longest form
  // accepted; one more letter makes 130 and is refused.
  EXPECT_EQ(toPathForm(folders + "abcde.ext", Location{}).fullText().size(), 129u);
  EXPECT_RUN_FAILURE(toPathForm(folders + "abcdef.ext", Location{}), FailureCode::kBadFileName);
  // The dropped part of a long extension does not count.
  EXPECT_EQ(toPathForm(folders + "abcde.extension", Location{}).fullText().size(), 129u);
}

// In a relative path, parent steps with no folder before them are counted rather than dropped, as
// they are after a leading backslash. The written and canonical lists run in parallel, entry by
// entry, so the original spelling stays available for each component.
TEST(PathForm, RelativePathsKeepParentSteps) {
  PathForm form = toPathForm("..\\..\\data\\Users", Location{});
  EXPECT_FALSE(form.absolute);
  EXPECT_EQ(form.parentSteps, 2);
  EXPECT_EQ(form.written, (std::vector<std::string>{"data", "Users"}));
  EXPECT_EQ(form.canonical, (std::vector<std::string>{"DATA", "USERS"}));
}

}  // namespace
}  // namespace ranklist::platform
