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

namespace ranklist::app {
namespace {

TEST(Diagnosis, AHistoryThatCannotBeUsedSaysWhyAndHowToStartAfresh) {
  const std::vector<FileNote> files = {note(loc::kHistoryRead, "HISTORY", "/b/HISTORY")};
  RunNotes notes = configured();
  notes.historyProblem = "the checksum of snapshot 3 does not match";
  EXPECT_EQ(
      diagnosis(RunFailure(FailureCode::kDeviceIoError, loc::kHistoryCheck), notes, files, "/b"),
      "ranklist: the history file of --history (" + host("/b/HISTORY") +
          ") cannot be used: the checksum of snapshot 3 does not match; the old history "
          "and bulletins are kept as they were. To start a new history, move the file "
          "aside (or name another with --history); a copy from a backup, or the newer "
          "ranklist that wrote it, keeps the old one\n");
  EXPECT_EQ(diagnosis(RunFailure(FailureCode::kFileAlreadyOpen, loc::kHistorySameFile), notes,
                      files, "/b"),
            "ranklist: File already open checking that --history names no bulletin, input, "
            "page or data\n");
}

}  // namespace
}  // namespace ranklist::app
