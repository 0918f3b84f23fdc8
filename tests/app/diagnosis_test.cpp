// The diagnosis line from hand-made notes, for the causes a whole run cannot easily show
// (the end-to-end table in tests/e2e/diagnostics_test.sh holds the common failures).
#include "app/diagnosis.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/working_folder.h"
#include "runtime/locations.h"

namespace ranklist::app {
namespace {

using platform::FileNote;

// A path as the diagnosis shows it on this host ("\\" between folders on Windows).
std::string host(const std::string& path) { return platform::hostPathText(path); }

// Builds the record of one open that diagnosis() is handed. Its `trace` and `lockHolder` keep
// their defaults, so a test that needs a refused link, a refused owner or a lock holder sets them
// on the result. The parameter `host` hides the function host() here: the path is stored as given,
// and only the expected messages pass through host().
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
  // With a refused link noted, the message explains the link in place of the general "Path/File
  // access error" text, though the failure code is the same one.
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

// A refusal names whose the file is: a file the run writes with what to do, one it reads
// without.
TEST(Diagnosis, ARefusedFileOfAnotherUserNamesItsOwner) {
  // Answers with two names: the file's owner, then the user the run works as. The second fills
  // "this user (bbs)" and the chown command in the expected text.
  const OwnerLookup owners = [](const std::string& path, platform::OwnerOf what) {
    // A link is asked of itself, not of what it leads to.
    const bool link = path.ends_with("LINK");
    if (link && what != platform::OwnerOf::kEntry) return std::optional<platform::OtherOwner>();
    return std::optional<platform::OtherOwner>({link ? "mallory" : "root", "bbs"});
  };
  std::vector<FileNote> files = {note(loc::kScanOpenUserFile, "USERS.DAT", "/b/USERS.DAT"),
                                 note(loc::kScanOpenWorkFile, "USERTEMP.PRN", "/b/USERTEMP.PRN"),
                                 note(loc::kConfigOpen, "RANKLIST.CFG", "/b/RANKLIST.CFG")};
  // Holds everything but the failing location fixed, so the two messages below differ only through
  // the note that the location selects and through whether that file is written or read.
  const auto line = [&](Location at) {
    return diagnosis(RunFailure(FailureCode::kPathFileAccessError, at), configured(), files, "/b",
                     owners);
  };
  EXPECT_EQ(line(loc::kScanOpenWorkFile),
            "ranklist: Path/File access error opening for writing USERTEMP.PRN (" +
                host("/b/USERTEMP.PRN") +
                "): it belongs to root, and this user (bbs) may not write it; as root, give it "
                "to bbs (chown bbs " +
                host("/b/USERTEMP.PRN") + ") or remove it\n");
  EXPECT_EQ(line(loc::kScanOpenUserFile),
            "ranklist: Path/File access error opening the user file \"USERS.DAT\" (RANKLIST.CFG "
            "line 4, " +
                host("/b/USERS.DAT") +
                "): it belongs to root, and this user (bbs) may not read it\n");
  // Without a lookup, or for a file of this user's, the likely causes as before.
  EXPECT_EQ(diagnosis(RunFailure(FailureCode::kPathFileAccessError, loc::kScanOpenUserFile),
                      configured(), files, "/b"),
            "ranklist: Path/File access error opening the user file \"USERS.DAT\" (RANKLIST.CFG "
            "line 4, " +
                host("/b/USERS.DAT") + "): this user may not open it, or it is a folder\n");
}

// A configuration saved as UTF-16 (Notepad's "Unicode") is the cause of whatever failed, in
// either byte order; the advice about line ends would send the sysop the wrong way.
TEST(Diagnosis, AConfigurationSavedAsUtf16IsTheCause) {
  const std::vector<FileNote> files = {note(loc::kConfigOpen, "RANKLIST.CFG", "/b/RANKLIST.CFG"),
                                       note(loc::kScanOpenUserFile, "\nUSERS.DAT", "")};
  const std::string want = "ranklist: RANKLIST.CFG (" + host("/b/RANKLIST.CFG") +
                           ") is saved as UTF-16 (Notepad's \"Unicode\"), which ranklist does "
                           "not read: save it as plain text (in Notepad: Save As, Encoding "
                           "\"ANSI\")\n";
  for (const std::string mark : {"\xFF\xFE", "\xFE\xFF"}) {
    // The mark is joined to the title at run time. In a single literal the B of "Board" is a
    // hexadecimal digit and would be taken into the \xFE escape before it.
    RunNotes notes = configured(mark + "Board");
    // Starts at 1 so that the mark stays at the very start of the first line.
    for (std::size_t i = 1; i < notes.configLines.size(); ++i) {
      notes.configLines[i] = "\n" + notes.configLines[i];
    }
    EXPECT_EQ(diagnosis(RunFailure(FailureCode::kBadFileName, loc::kScanOpenUserFile), notes, files,
                        "/b"),
              want);
    // Now the configuration ends after its first line, so there is no index 3 to read, and the
    // failure comes from reading the configuration itself: kConfigOpen is 0002:0001, and this
    // location shares its first half. The same message is still expected.
    notes.configLines.resize(1);
    EXPECT_EQ(
        diagnosis(RunFailure(FailureCode::kInputPastEndOfFile, Location{2, 3}), notes, files, "/b"),
        want);
  }
}

// Another user's folder on the way, or his file under the very name, with its owner.
TEST(Diagnosis, AnEntryOfAnotherUserIsNamedWithItsOwner) {
  const RunFailure failure(FailureCode::kPathFileAccessError, loc::kScanOpenUserFile);
  std::vector<FileNote> files = {note(loc::kScanOpenUserFile, "VIA\\USERS.DAT", "")};
  files[0].trace.refusedFile = "/b/VIA";
  files[0].trace.refusedOwner = "user nobody (uid 65534)";
  // Shared by both messages, hence the leading blank: the first puts ", which" before it, the
  // second only a comma.
  const std::string rule =
      " belongs neither to this user nor to the owner of its folder, which others may write, "
      "so the run does not use it\n";
  EXPECT_EQ(diagnosis(failure, configured(), files, "/b"),
            "ranklist: the user file \"VIA\\USERS.DAT\" (RANKLIST.CFG line 4) is reached through " +
                host("/b/VIA") + ", of user nobody (uid 65534), which" + rule);
  // The same note is changed rather than rebuilt, so `refusedOwner` carries over. With
  // `refusedIsTheFile` set the refused path is the file's own and the message drops "is reached
  // through".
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
  // The lock is taken before the configuration is read, so the notes are empty in both calls and
  // the message must do without any configuration line.
  const RunFailure failure(FailureCode::kPermissionDenied, loc::kStartLock);
  EXPECT_EQ(diagnosis(failure, RunNotes{}, files, "/b"),
            start + "the host does not say which" + end);
  // The holder's text is used as it stands after "held by"; without one the message says that the
  // host does not tell.
  files[0].lockHolder = "process 1234 (flock)";
  EXPECT_EQ(diagnosis(failure, RunNotes{}, files, "/b"),
            start + "held by process 1234 (flock)" + end);
}

// Unlike a UTF-16 mark, a UTF-8 one does not replace the cause: it is added after a semicolon,
// since the lines behind it can still be read.
TEST(Diagnosis, AByteOrderMarkIsAddedToAnyCause) {
  // No note carries the location of the failing write. The file's name and path come from the note
  // of its open, kScanOpenWorkFile, which is why the note is in the list.
  const std::vector<FileNote> files = {
      note(loc::kConfigOpen, "RANKLIST.CFG", "/b/RANKLIST.CFG"),
      note(loc::kScanOpenUserFile, "USERS.DAT", "/b/USERS.DAT"),
      note(loc::kScanOpenWorkFile, "USERTEMP.PRN", "/b/USERTEMP.PRN")};
  // The escape \xBF ends at the M, which is no hexadecimal digit, so mark and title can share one
  // literal here.
  EXPECT_EQ(diagnosis(RunFailure(FailureCode::kDiskFull, loc::kScanWriteWorkLine),
                      configured("\xEF\xBB\xBFMy Board"), files, "/b"),
            "ranklist: Disk full writing USERTEMP.PRN (" + host("/b/USERTEMP.PRN") +
                "): the disk is full, or a "
                "quota is reached; RANKLIST.CFG begins with a UTF-8 byte-order mark, which shows "
                "before the title: save it without one\n");
  // The same failure with a plain title: the addition must depend on the mark and not on the disk
  // being full.
  EXPECT_EQ(diagnosis(RunFailure(FailureCode::kDiskFull, loc::kScanWriteWorkLine), configured(),
                      files, "/b")
                .find("byte-order"),
            std::string::npos);
}

// One qualifying user is fewer than the 20 needed, so running out of lines in pass 1 is put down
// to the user file and not to the work file being read.
TEST(Diagnosis, CountsOfOneAndControlBytesInTheTexts) {
  RunNotes notes = configured();
  // Escape, "]0;", text and bell is the sequence that sets a terminal's title. Printed raw it
  // would act on the sysop's screen, so each control byte is expected as "?": "Sys?]0;x?op".
  notes.configLines[1] = "Sys\x1b]0;x\aop";
  notes.userFileCounted = true;
  notes.userRecords = 1;
  notes.qualifyingUsers = 1;
  // Byte 127 lies above the range below 32 but is a control byte too, so the file name is shown as
  // "U?.DAT".
  const std::vector<FileNote> files = {note(loc::kScanOpenUserFile, "U\x7f.DAT", "/b/U.DAT")};
  EXPECT_EQ(
      diagnosis(RunFailure(FailureCode::kInputPastEndOfFile, loc::rankPass(1, loc::kPassReadLine)),
                notes, files, "/b"),
      "ranklist: the user file \"U?.DAT\" (RANKLIST.CFG line 4, " + host("/b/U.DAT") +
          ") holds 1 record, "
          "of which 1 qualify; the rankings need at least 20 (names beginning with \"NEW\", "
          "blank names and names holding \"Sys?]0;x?op\" are left out)\n");
}

// The boundary of the rule: 20 qualifying users are enough, so a work file that ends early must
// have lost lines in the sort. With 19 or fewer the user file would be named.
TEST(Diagnosis, TwentyQualifyingUsersLeaveTheSorterToBlame) {
  RunNotes notes = configured();
  notes.userFileCounted = true;
  notes.userRecords = 30;
  notes.qualifyingUsers = 20;
  // The work file's note carries the open of pass 2, the same pass as the failing read; each pass
  // has locations of its own.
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

// Where the host looks the sorter up itself (Windows), the order check's line names what it
// found, or that it found none; elsewhere the line is as it was.
TEST(Diagnosis, AFailedOrderCheckNamesTheSorterTheHostFound) {
  const std::vector<FileNote> files = {
      note(loc::rankPass(3, loc::kPassOpen), "USERTEMP.PRN", "/b/USERTEMP.PRN")};
  // Ends without a line feed, so that each case can add its tail before the line is closed.
  const std::string common = "ranklist: the sort in pass 3 left USERTEMP.PRN (" +
                             host("/b/USERTEMP.PRN") +
                             ") out of order, or without the greatest counts the scan wrote at "
                             "its top: the sort program was not found, failed (a full disk, "
                             "say), sorted smallest first or on another key, or left lines out; "
                             "the old bulletins are kept";
  // An absent value means that the host made no lookup and adds nothing, which differs from a
  // lookup that found no sorter. The found path is expected exactly as given, without host(), so
  // the case holds on any host.
  const struct {
    std::optional<std::string> found;
    std::string tail;
  } cases[] = {
      {std::nullopt, ""},
      {"", "; no QSORT was found on PATH or beside ranklist"},
      {"C:\\TOOLS\\QSORT.BAT", "; the QSORT found on PATH is C:\\TOOLS\\QSORT.BAT"},
  };
  for (const auto& each : cases) {
    RunNotes notes = configured();
    notes.sorterFound = each.found;
    EXPECT_EQ(diagnosis(RunFailure(FailureCode::kIllegalFunctionCall,
                                   loc::rankPass(3, loc::kPassCheck)),
                        notes, files, "/b"),
              common + each.tail + "\n")
        << each.tail;
  }
}

}  // namespace
}  // namespace ranklist::app

namespace ranklist::app {
namespace {

TEST(Diagnosis, AHistoryThatCannotBeUsedSaysWhyAndHowToStartAfresh) {
  // The failure is raised at the check, but the path shown is that of the note made when the
  // history was read.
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
  // `historyProblem` is still set in these notes, yet it must not appear: this location reports a
  // clash of file names, not unusable contents.
  EXPECT_EQ(diagnosis(RunFailure(FailureCode::kFileAlreadyOpen, loc::kHistorySameFile), notes,
                      files, "/b"),
            "ranklist: File already open checking that --history names no bulletin, input, "
            "page, fragment or data\n");
}

}  // namespace
}  // namespace ranklist::app
