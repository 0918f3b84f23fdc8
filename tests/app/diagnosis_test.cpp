// The diagnosis line from hand-made notes, for the causes a whole run cannot easily show
// (the end-to-end table in tests/e2e/diagnostics_test.sh holds the common failures).
#include "app/diagnosis.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/working_folder.h"
#include "runtime/locations.h"

namespace ranklist::app {
namespace {

using platform::FileNote;

// A path as the diagnosis shows it on this host ("\\" between folders on Windows).
std::string host(const std::string& path) { return platform::hostPathText(path); }

FileNote note(Location at, std::string written, std::string host, bool existed = true) {
  FileNote n;
  n.location = at;
  n.written = std::move(written);
  n.hostPath = std::move(host);
  n.existed = existed;
  n.opened = true;
  return n;
}

RunNotes configured(std::string title = "Board") {
  RunNotes notes;
  notes.configLines = {std::move(title), "Sysop", "BLT5", "USERS.DAT"};
  return notes;
}

TEST(Diagnosis, ALinkTheRunMayNotFollowIsNamed) {
  std::vector<FileNote> files = {note(loc::kScanOpenUserFile, "USERS.DAT", "/b/USERS.DAT")};
  files[0].trace.refusedLink = "/b/USERS.DAT";
  EXPECT_EQ(diagnosis(RunFailure(FailureCode::kPathFileAccessError, loc::kScanOpenUserFile),
                      configured(), files, "/b"),
            "ranklist: the user file \"USERS.DAT\" (RANKLIST.CFG line 4, " + host("/b/USERS.DAT") +
                ") is reached "
                "through the link " +
                host("/b/USERS.DAT") +
                ", which belongs neither to this user nor to the owner "
                "of its folder, so the run does not follow it\n");
}

// Another user's folder on the way, or his file under the very name, with its owner.
TEST(Diagnosis, AnEntryOfAnotherUserIsNamedWithItsOwner) {
  const RunFailure failure(FailureCode::kPathFileAccessError, loc::kScanOpenUserFile);
  std::vector<FileNote> files = {note(loc::kScanOpenUserFile, "VIA\\USERS.DAT", "")};
  files[0].trace.refusedFile = "/b/VIA";
  files[0].trace.refusedOwner = "user nobody (uid 65534)";
  const std::string rule =
      " belongs neither to this user nor to the owner of its folder, which others may write, "
      "so the run does not use it\n";
  EXPECT_EQ(diagnosis(failure, configured(), files, "/b"),
            "ranklist: the user file \"VIA\\USERS.DAT\" (RANKLIST.CFG line 4) is reached through " +
                host("/b/VIA") + ", of user nobody (uid 65534), which" + rule);
  files[0].written = "USERS.DAT";
  files[0].trace.refusedFile = "/b/USERS.DAT";
  files[0].trace.refusedIsTheFile = true;
  EXPECT_EQ(diagnosis(failure, configured(), files, "/b"),
            "ranklist: the user file \"USERS.DAT\" (RANKLIST.CFG line 4), " + host("/b/USERS.DAT") +
                ", of user nobody (uid 65534)," + rule);
}

// A lock held too long names its holder where the host told it.
TEST(Diagnosis, ALockHeldTooLongNamesItsHolder) {
  std::vector<FileNote> files = {note(loc::kStartLock, "RANKLIST.CFG", "/b/RANKLIST.CFG")};
  const std::string start = "ranklist: RANKLIST.CFG (" + host("/b/RANKLIST.CFG") +
                            ") stayed locked by another run for 15 minutes (";
  const std::string end =
      "): it may hang, or someone who may read the folder holds the lock; the old bulletins "
      "are kept\n";
  const RunFailure failure(FailureCode::kPermissionDenied, loc::kStartLock);
  EXPECT_EQ(diagnosis(failure, RunNotes{}, files, "/b"),
            start + "the host does not say which" + end);
  files[0].lockHolder = "process 1234 (flock)";
  EXPECT_EQ(diagnosis(failure, RunNotes{}, files, "/b"),
            start + "held by process 1234 (flock)" + end);
}

TEST(Diagnosis, AByteOrderMarkIsAddedToAnyCause) {
  const std::vector<FileNote> files = {
      note(loc::kConfigOpen, "RANKLIST.CFG", "/b/RANKLIST.CFG"),
      note(loc::kScanOpenUserFile, "USERS.DAT", "/b/USERS.DAT"),
      note(loc::kScanOpenWorkFile, "USERTEMP.PRN", "/b/USERTEMP.PRN")};
  EXPECT_EQ(diagnosis(RunFailure(FailureCode::kDiskFull, loc::kScanWriteWorkLine),
                      configured("\xEF\xBB\xBFMy Board"), files, "/b"),
            "ranklist: Disk full writing USERTEMP.PRN (" + host("/b/USERTEMP.PRN") +
                "): the disk is full, or a "
                "quota is reached; RANKLIST.CFG begins with a UTF-8 byte-order mark, which shows "
                "before the title: save it without one\n");
  EXPECT_EQ(diagnosis(RunFailure(FailureCode::kDiskFull, loc::kScanWriteWorkLine), configured(),
                      files, "/b")
                .find("byte-order"),
            std::string::npos);
}

TEST(Diagnosis, CountsOfOneAndControlBytesInTheTexts) {
  RunNotes notes = configured();
  notes.configLines[1] = "Sys\x1b]0;x\aop";
  notes.userFileCounted = true;
  notes.userRecords = 1;
  notes.qualifyingUsers = 1;
  const std::vector<FileNote> files = {note(loc::kScanOpenUserFile, "U\x7f.DAT", "/b/U.DAT")};
  EXPECT_EQ(
      diagnosis(RunFailure(FailureCode::kInputPastEndOfFile, loc::rankPass(1, loc::kPassReadLine)),
                notes, files, "/b"),
      "ranklist: the user file \"U?.DAT\" (RANKLIST.CFG line 4, " + host("/b/U.DAT") +
          ") holds 1 record, "
          "of which 1 qualify; the rankings need at least 20 (names beginning with \"NEW\", "
          "blank names and names holding \"Sys?]0;x?op\" are left out)\n");
}

TEST(Diagnosis, TwentyQualifyingUsersLeaveTheSorterToBlame) {
  RunNotes notes = configured();
  notes.userFileCounted = true;
  notes.userRecords = 30;
  notes.qualifyingUsers = 20;
  const std::vector<FileNote> files = {
      note(loc::kScanOpenUserFile, "USERS.DAT", "/b/USERS.DAT"),
      note(loc::rankPass(2, loc::kPassOpen), "USERTEMP.PRN", "/b/USERTEMP.PRN")};
  EXPECT_EQ(
      diagnosis(RunFailure(FailureCode::kInputPastEndOfFile, loc::rankPass(2, loc::kPassReadLine)),
                notes, files, "/b"),
      "ranklist: Input past end of file reading USERTEMP.PRN (" + host("/b/USERTEMP.PRN") +
          ") in sort "
          "pass 2: the sort program left fewer lines than the 20 the scan wrote\n");
}

}  // namespace
}  // namespace ranklist::app
