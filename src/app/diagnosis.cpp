/*
 * Turns a failure's code and location, together with what the run noted, into one line for
 * standard error. The location is first mapped to an operation, which gives the words for the step
 * and the file it worked on; that file's own location then finds the note holding its path on the
 * host. The body tries the specific explanations in a fixed order, each returning at once, and
 * falls back to a general sentence with a likely cause. The finished body has its control bytes
 * replaced before the line feed is added. It depends on notes gathered before the failure, so a
 * missing note or count shortens the text or leads to another explanation.
 */
#include "app/diagnosis.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "config/configuration.h"
#include "platform/working_folder.h"
#include "runtime/host_docs.h"
#include "runtime/locations.h"

namespace ranklist::app {

namespace {

// With 19 qualifying users fewerThanTwenty() explains the shortage; with 20 it returns nothing and
// the cause is sought in the sort instead.
constexpr std::uint64_t kRankedUsers = 20;  // each ranking reads twenty work lines
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr std::string_view kUtf16Little = "\xFF\xFE";  // what Notepad's "Unicode" begins with
constexpr std::string_view kUtf16Big = "\xFE\xFF";

// The file an operation works on: what it is, the RANKLIST.CFG line that names it (0 for the
// program's own names) and the location whose note tells where the host has it.
struct Subject {
  // The view points at string literals, so a Subject can be copied out of operationAt() after its
  // locals are gone.
  std::string_view role;  // "the user file"; empty when the operation has no one file
  // Above 0 it also makes describe() quote the path as written, and lets body() blame a line feed
  // inside a configuration line.
  int configLine = 0;
  Location noteAt;
  // Chooses "write" or "read" when another user owns the file; only a written file gets the advice
  // to change its owner or remove it.
  bool written = false;  // the run writes the file (else it only reads it)
};

// What the operation at a location does, and on which file.
struct Operation {
  // Not explicit, because the braced returns in operationAt() build an Operation through it.
  Operation(std::string what_, Subject subject_ = {}, std::string after_ = {})
      : what(std::move(what_)), subject(subject_), after(std::move(after_)) {}
  std::string what;
  Subject subject;
  // Begins with its own blank where there is text, such as " in sort pass 2", since body() appends
  // it without a separator.
  std::string after;  // what follows the file's name
};

// Steps select the case and the exact location selects the words. The last return in a step
// catches its remaining locations, so a new location needs its own test above that return or it is
// reported in the fallback's words.
Operation operationAt(Location at) {
  using namespace loc;
  const Subject config{"RANKLIST.CFG", 0, kConfigOpen};
  const Subject users{"the user file", 4, kScanOpenUserFile};
  const Subject work{"USERTEMP.PRN", 0, kScanOpenWorkFile, true};
  const Subject plain{"the plain bulletin", 3, kBulletinPlainName, true};
  const Subject colour{"the colour bulletin", 3, kBulletinColourName, true};
  const Subject page{"the page (--html)", 0, kPageOpen, true};
  const Subject data{"the data (--json)", 0, kDataOpen, true};
  const Subject fragment{"the fragment (--html-fragment)", 0, kFragmentOpen, true};
  // Read, then replaced whole by the run.
  const Subject history{"the history file of --history", 0, kHistoryRead, true};
  const Subject periodPlain{"the period's plain bulletin (--period-bulletin)", 0, kPeriodPlainName,
                            true};
  const Subject periodColour{"the period's colour bulletin (--period-bulletin)", 0,
                             kPeriodColourName, true};
  switch (at.step) {
    case 1:
      if (at == kStartLock) return {"waiting for the lock of", {"RANKLIST.CFG", 0, kStartLock}};
      if (at == kStartIdentity) return {"taking the identity of the board folder's owner", {}};
      return {"freeing file number 1 at the start", {}};
    case 2:
      if (at == kConfigOpen) return {"opening", config};
      if (at == kConfigClose) return {"closing", config};
      return {"reading line " + std::to_string(at.operation - 1) + " of", config};
    case 4:
      if (at == kScanOpenUserFile) return {"opening", users};
      if (at == kScanUserFileLength) return {"taking the length of", users};
      if (at == kScanReadRecord) return {"reading a record of", users};
      if (at == kScanOpenWorkFile) return {"opening for writing", work};
      if (at == kScanWriteWorkLine) return {"writing", work};
      return {"freeing file number 1 before the scan", {}};
    case 5: {
      if (at == kRankCloseWorkFile) return {"writing out", work};
      // Within a sort pass the operation holds the pass number above its low four bits and the
      // part of the pass in them: 0x23 is pass 2, part 3. A number outside passes 1 to 3 belongs
      // to the closes around the sorts.
      const int pass = at.operation >> 4;
      if (pass < 1 || pass > 3) return {"closing the files around the sorts", {}};
      // The note is looked up at this pass's own open, so the path shown is the one that pass
      // resolved. The file is only read here, unlike in the scan, so the written flag stays false.
      const Subject read{"USERTEMP.PRN", 0, rankPass(pass, kPassOpen)};
      const std::string inPass = " in sort pass " + std::to_string(pass);
      switch (at.operation & 0xF) {
        case kPassRunCommand:
          return {"running the sort command" + inPass, {}};
        case kPassClose:
          return {"closing the previous read-back" + inPass, {}};
        case kPassOpen:
          return {"opening", read, " for reading" + inPass};
        default:
          return {"reading", read, inPass};
      }
    }
    case 6:
      if (at == kBulletinPlainName) return {"finding", plain};
      if (at == kBulletinColourName) return {"finding", colour};
      if (at == kBulletinSameFile) return {"checking the bulletin names", {}};
      // The role is the same as for finding the name, but the note is the one made at the open. A
      // failed write below uses the open's note too.
      if (at == kBulletinOpenPlain) return {"opening", {plain.role, 3, kBulletinOpenPlain, true}};
      if (at == kBulletinOpenColour) {
        return {"opening", {colour.role, 3, kBulletinOpenColour, true}};
      }
      if (at == kBulletinWritePlain) return {"writing", {plain.role, 3, kBulletinOpenPlain, true}};
      if (at == kExtraSameFile) {
        return {"checking that --html and --json name neither each other, a bulletin nor an input",
                {}};
      }
      if (at == kPageOpen) return {"opening", page};
      if (at == kPageWrite) return {"writing", page};
      if (at == kDataOpen) return {"opening", data};
      if (at == kDataWrite) return {"writing", data};
      if (at == kFragmentOpen) return {"opening", fragment};
      if (at == kFragmentWrite) return {"writing", fragment};
      if (at == kDataUserFile) {
        return {"reading again, for the data's record numbers,", {users.role, 4, kDataUserFile}};
      }
      if (at == kHistoryRead) return {"reading", history};
      // For this location body() has a sentence of its own and takes only the subject from here,
      // not the word "reading".
      if (at == kHistoryCheck) return {"reading", history};
      if (at == kHistorySameFile) {
        return {"checking that --history names no bulletin, input, page, fragment or data", {}};
      }
      if (at == kHistoryOpen) return {"opening", {history.role, 0, kHistoryOpen, true}};
      if (at == kHistoryWrite) return {"writing", {history.role, 0, kHistoryOpen, true}};
      if (at == kPeriodPlainName || at == kPeriodOpenPlain) return {"opening", periodPlain};
      if (at == kPeriodColourName || at == kPeriodOpenColour) return {"opening", periodColour};
      if (at == kPeriodWritePlain) return {"writing", periodPlain};
      if (at == kPeriodWriteColour) return {"writing", periodColour};
      if (at == kPeriodSameFile) {
        return {"checking that --period-bulletin names no other file of the run", {}};
      }
      // What is left of step 6 is reported as writing the colour bulletin, with the path noted
      // when it was opened.
      return {"writing", {colour.role, 3, kBulletinOpenColour, true}};
    case 7:
      return {"writing out the bulletins at the final close", {}};
    default:
      return {"closing the files after a failure", {}};
  }
}

// What the host likely said, for a code that does not tell more by itself.
std::string_view likelyCause(FailureCode code) {
  // An empty result means the code has no cause to add, and body() then ends its sentence after
  // the operation.
  switch (code) {
    case FailureCode::kPathFileAccessError:
      return "this user may not open it, or it is a folder";
    case FailureCode::kPermissionDenied:
      return "the file system is read-only, or another program holds the file";
    case FailureCode::kDiskFull:
      return "the disk is full, or a quota is reached";
    case FailureCode::kTooManyFiles:
      return "no file handle is free";
    case FailureCode::kDeviceIoError:
      return "the disk reported an I/O error";
    case FailureCode::kDeviceUnavailable:
      return "it is a FIFO, a socket or a device, and the run reads and writes only plain files";
    case FailureCode::kBadFileName:
      return "the path breaks the 8.3 name form";
    case FailureCode::kBadFileNameOrNumber:
      return "the path is empty";
    default:
      return {};
  }
}

// Only a count of 1 takes the singular, so 0 gives "0 records".
std::string plural(std::uint64_t count, std::string_view one, std::string_view many) {
  return std::to_string(count) + " " + std::string(count == 1 ? one : many);
}

// Holds the inputs of one diagnosis so that the helpers can share them. It keeps references and a
// span, not copies, so it must not outlive the arguments it was built from.
class Diagnosis {
 public:
  Diagnosis(const RunFailure& failure, const RunNotes& notes,
            std::span<const platform::FileNote> files, const std::string& currentDirectory,
            const OwnerLookup& owners)
      : failure_(failure),
        notes_(notes),
        files_(files),
        currentDirectory_(currentDirectory),
        owners_(owners) {}

  std::string line() const {
    // The replacement runs before the final line feed is added, as it would turn that into "?"
    // too. The text added below is fixed and needs no replacement.
    std::string text = "ranklist: " + visibleText(body());
    const auto& lines = notes_.configLines;
    // This advice is added whatever the failure was, as the mark spoils the title without stopping
    // the run. The list is empty when the run failed before reading a line, hence the test before
    // front().
    if (!lines.empty() && lines.front().starts_with(kByteOrderMark)) {
      text +=
          "; RANKLIST.CFG begins with a UTF-8 byte-order mark, which shows before the "
          "title: save it without one";
    }
    return text + "\n";
  }

 private:
  static constexpr std::string_view kUtf16Advice =
      " is saved as UTF-16 (Notepad's \"Unicode\"), which ranklist does not read: "
      "save it as plain text (in Notepad: Save As, Encoding \"ANSI\")";

  // The configuration begins with a UTF-16 byte-order mark, as Notepad writes one in either
  // byte order (the text-line rule drops the bytes 0 between the characters).
  bool savedAsUtf16() const {
    const auto& lines = notes_.configLines;
    return !lines.empty() &&
           (lines.front().starts_with(kUtf16Little) || lines.front().starts_with(kUtf16Big));
  }

  // Whose the file is that the run was refused, where another user's: "it belongs to root,
  // and this user (bbs) may not write it; ...". Empty where that is not known.
  std::string otherOwnersFile(const Subject& subject, const platform::FileNote* note) const {
    // The lookup may be an empty function, which would throw if called, and without a host path
    // there is nothing to ask about. An empty result sends body() on to the general cause.
    if (!owners_ || !note || note->hostPath.empty()) return {};
    const auto owner = owners_(note->hostPath, platform::OwnerOf::kTarget);
    if (!owner) return {};
    std::string text = "it belongs to " + owner->owner + ", and this user (" + owner->runner +
                       ") may not " + (subject.written ? "write" : "read") + " it";
    if (subject.written) {
      text += "; as root, give it to " + owner->runner + " (chown " + owner->runner + " " +
              platform::hostPathText(note->hostPath) + ") or remove it";
    }
    return text;
  }

  // Gives the first note made at the location, or null when the run had not come that far. The
  // pointer leads into the caller's notes.
  const platform::FileNote* noteAt(Location at) const {
    const auto found = std::find_if(files_.begin(), files_.end(),
                                    [&](const platform::FileNote& n) { return n.location == at; });
    return found == files_.end() ? nullptr : &*found;
  }

  // "the user file "USERS.DAT" (RANKLIST.CFG line 4, /srv/bbs/USERS.DAT)"
  std::string describe(const Subject& subject) const {
    const platform::FileNote* note = noteAt(subject.noteAt);
    std::string text(subject.role);
    std::string where;
    // Only a file named by the configuration has a path worth quoting as the sysop wrote it. For
    // the others the role already is the file name or the option, so the result is like
    // "USERTEMP.PRN (/srv/bbs/USERTEMP.PRN)".
    if (subject.configLine > 0) {
      if (note) text += " \"" + note->written + "\"";
      where = "RANKLIST.CFG line " + std::to_string(subject.configLine);
    }
    // The comma is needed only after a configuration line. With neither a line nor a host path the
    // role stands alone, without empty brackets.
    if (note && !note->hostPath.empty()) {
      where += (where.empty() ? "" : ", ") + platform::hostPathText(note->hostPath);
    }
    return where.empty() ? text : text + " (" + where + ")";
  }

  // The first configuration line read with an LF in it, or 0.
  std::size_t lfOnlyLine() const {
    const auto& lines = notes_.configLines;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      // Lines are counted from 1 so that 0 can mean none. In a file ended by LF throughout, the
      // whole text is read as one line holding line feeds, and the result is 1.
      if (lines[i].find('\n') != std::string::npos) return i + 1;
    }
    return 0;
  }

  // Without a noted host path the name is joined to the current folder, so the message can still
  // say where the file was looked for.
  std::string configPath() const {
    const platform::FileNote* note = noteAt(loc::kConfigOpen);
    if (note && !note->hostPath.empty()) return platform::hostPathText(note->hostPath);
    return platform::hostPathText(currentDirectory_ + "/" + config::kConfigFileName);
  }

  // The order of the tests matters: several later branches would also match an earlier one's
  // failure and give a vaguer or misleading reason. A new special case belongs above the general
  // sentence at the end.
  std::string body() const {
    const FailureCode code = failure_.code();
    const Location at = failure_.location();
    const Operation operation = operationAt(at);
    const Subject& subject = operation.subject;
    // May be null, so each branch that reads it tests it first.
    const platform::FileNote* note = noteAt(subject.noteAt);

    // Whatever failed then, this is its cause: each CR LF is read as a line's end (CR 0)
    // and an LF that begins the next line, so no path in it is the one meant.
    if (savedAsUtf16()) return "RANKLIST.CFG (" + configPath() + ")" + std::string(kUtf16Advice);
    // A refusal is tested before the failure code, since the code's general cause would not
    // mention ownership. When both are noted, the link is the one reported.
    if (note && (!note->trace.refusedLink.empty() || !note->trace.refusedFile.empty())) {
      const platform::PathTrace& trace = note->trace;
      // Carries its own commas so that the sentence reads on either way: "the link X, which
      // belongs" or "the link X, of bbs, which belongs".
      const std::string owner =
          trace.refusedOwner.empty() ? std::string(",") : ", of " + trace.refusedOwner + ",";
      if (!trace.refusedLink.empty()) {
        return describe(subject) + " is reached through the link " +
               platform::hostPathText(trace.refusedLink) + owner +
               " which belongs neither to this user nor to the owner of its folder, so the "
               "run does not follow it";
      }
      const std::string entry = platform::hostPathText(trace.refusedFile) + owner;
      // Where the refused entry is the file itself, it is set beside the description; otherwise it
      // is something on the way, and the sentence says the file is reached through it.
      return describe(subject) +
             (trace.refusedIsTheFile ? ", " + entry : " is reached through " + entry + " which") +
             " belongs neither to this user nor to the owner of its folder, which others may "
             "write, so the run does not use it";
    }
    if (at == loc::kHistoryCheck) {
      return describe(subject) + " cannot be used: " + notes_.historyProblem +
             "; the old history and bulletins are kept as they were. To start a new history, "
             "move the file aside (or name another with --history); a copy from a backup, or "
             "the newer ranklist that wrote it, keeps the old one";
    }
    // Without a noted owner this falls through to the general sentence, which names the step but
    // not the user.
    if (at == loc::kStartIdentity && !notes_.folderOwner.empty()) {
      return "this run of root's could not become " + notes_.folderOwner +
             ", who owns the board folder " + platform::hostPathText(currentDirectory_) +
             ", so it opened nothing: run it as that user, or let root change its identity "
             "(CAP_SETUID and CAP_SETGID)";
    }
    // At the lock this code means the wait ran out. It has to be caught here, as likelyCause()
    // would speak of a read-only file system. Other codes at the same location go on to the
    // general sentence.
    if (at == loc::kStartLock && code == FailureCode::kPermissionDenied) {
      const std::string holder = note ? note->lockHolder : std::string();
      return describe(subject) + " stayed locked by another run for " +
             std::to_string(platform::kLockPatience.count()) + " minutes (" +
             (holder.empty() ? "the host does not say which" : "held by " + holder) +
             "): it may hang, or someone who may read the folder holds the lock; the old "
             "bulletins are kept";
    }
    if (at == loc::kConfigOpen && code == FailureCode::kFileNotFound) {
      return "there is no RANKLIST.CFG in " + platform::hostPathText(currentDirectory_) +
             ": run ranklist in the board's folder (cd there first, or give it with -C DIR)";
    }
    if (at.step == 2 && code == FailureCode::kInputPastEndOfFile) {
      const std::size_t read = notes_.configLines.size();
      std::string text = "RANKLIST.CFG (" + configPath() + ") ";
      text += read == 0 ? "is empty" : "ends after line " + std::to_string(read);
      if (const std::size_t lf = lfOnlyLine()) {
        return text + " where four are needed: " +
               (lf == 1 ? std::string("its lines end") : "line " + std::to_string(lf) + " ends") +
               " with LF alone, which does not end a line; end each line with CR LF";
      }
      return text +
             "; it needs four lines (the title, the name to leave out, the bulletin "
             "path, the user file path), each ended by CR LF";
    }
    if (code == FailureCode::kPathNotFound && note && !note->trace.missingFolder.empty()) {
      std::string text =
          "the folder " + platform::hostPathText(note->trace.missingFolder) + " does not exist";
      // For a file of the program's own or of an option there is no line to correct, so the text
      // says which file the folder leads to. Otherwise it names the line and the path written
      // there.
      if (subject.configLine == 0) return text + " (on the way to " + describe(subject) + ")";
      return text + ": RANKLIST.CFG line " + std::to_string(subject.configLine) + " names " +
             std::string(subject.role) + " \"" + note->written + "\" in it";
    }
    if (at.step == 5 && (at.operation & 0xF) == loc::kPassReadLine &&
        code == FailureCode::kInputPastEndOfFile) {
      // Running out of lines while reading back has two explanations: too few users reached the
      // work file, or the sort lost some. The first is tried here, and an empty answer leaves the
      // second.
      if (const std::string fewer = fewerThanTwenty(); !fewer.empty()) return fewer;
      // The sort can be blamed only when the scan's count is known. Without it the general
      // sentence reports the bare read failure.
      if (notes_.userFileCounted) {
        return std::string(messageText(code)) + " " + operation.what + " " + describe(subject) +
               operation.after + ": the sort program left fewer lines than the " +
               std::to_string(notes_.qualifyingUsers) + " the scan wrote";
      }
    }
    if (at.step == 5 && (at.operation & 0xF) == loc::kPassCheck) {
      std::string text =
          "the sort in pass " + std::to_string(at.operation >> 4) + " left " +
          describe(subject) +
          " out of order, or without the greatest counts the scan wrote at its top: the sort "
          "program was not found, failed (a full disk, say), sorted smallest first or on "
          "another key, or left lines out; the old bulletins are kept";
      // Three states: no value adds nothing, an empty path says that no program was found, and any
      // other value is the path that was found.
      if (notes_.sorterFound) {
        text += notes_.sorterFound->empty()
                    ? "; no QSORT was found on PATH or beside ranklist"
                    : "; the QSORT found on PATH is " + *notes_.sorterFound;
      }
      return text;
    }
    // The general sentence: message, operation, file and tail, then the cause after a colon. A
    // failed reopening in pass 2 reads "... opening USERTEMP.PRN (path) for reading in sort pass
    // 2".
    std::string text = std::string(messageText(code)) + " " + operation.what;
    if (!subject.role.empty()) text += " " + describe(subject);
    text += operation.after;
    // Only where a configuration line names the file, since a line feed read into that line makes
    // the path wrong. This explains more than the code's likely cause, so it returns first.
    if (const std::size_t lf = lfOnlyLine(); lf > 0 && subject.configLine > 0) {
      return text + ": RANKLIST.CFG line " + std::to_string(lf) +
             " ends with LF alone, which is read as part of the line; end each line with "
             "CR LF";
    }
    // Naming the actual owner is more use than the general cause, which remains the answer when
    // the owner is not known.
    if (code == FailureCode::kPathFileAccessError) {
      if (const std::string whose = otherOwnersFile(subject, note); !whose.empty()) {
        return text + ": " + whose;
      }
    }
    std::string cause(likelyCause(code));
    // Continues the sentence from likelyCause(), so that cause must stay non-empty for this code.
    if (code == FailureCode::kBadFileName && !hostDocs().reservedNames.empty()) {
      cause += ", or names a device (" + std::string(hostDocs().reservedNames) + ")";
    }
    return cause.empty() ? text : text + ": " + cause;
  }

  // Why a ranking found fewer than twenty work lines, when the scan's notes tell.
  std::string fewerThanTwenty() const {
    const platform::FileNote* users = noteAt(loc::kScanOpenUserFile);
    // Opened but not there before means the open created it. This is tested ahead of the counts,
    // which would show only an empty file and not that this run made it.
    if (users && users->opened && !users->existed) {
      return "the user file \"" + users->written +
             "\" (RANKLIST.CFG line 4) did not exist, so this run created it empty as " +
             platform::hostPathText(users->hostPath) + ": check the name on line 4";
    }
    // An empty answer means that the shortage of users is not the reason, or that the scan did not
    // finish counting and the numbers cannot be quoted.
    if (!notes_.userFileCounted || notes_.qualifyingUsers >= kRankedUsers) return {};
    // Kept apart from the sentence below, where "0 records, of which 0 qualify" would hide the
    // likely mistake in the path.
    if (notes_.userRecords == 0) {
      return describe({"the user file", 4, loc::kScanOpenUserFile}) +
             " is empty: a run makes an empty one where the name on line 4 matches no file, "
             "so check that name (and remove the empty file), or the board has not written "
             "its users yet";
    }
    // The second configuration line is the name to leave out. The size is tested because fewer
    // lines may have been noted.
    const std::string excluded =
        notes_.configLines.size() >= 2 ? notes_.configLines[1] : std::string();
    // With 25 records and 12 qualifying this reads "holds 25 records, of which 12 qualify; the
    // rankings need at least 20", followed by the reasons a name is left out.
    return describe({"the user file", 4, loc::kScanOpenUserFile}) + " holds " +
           plural(notes_.userRecords, "record", "records") + ", of which " +
           std::to_string(notes_.qualifyingUsers) + " qualify; the rankings need at least " +
           std::to_string(kRankedUsers) +
           " (names beginning with \"NEW\", blank names and names holding \"" + excluded +
           "\" are left out)";
  }

  const RunFailure& failure_;
  const RunNotes& notes_;
  std::span<const platform::FileNote> files_;
  const std::string& currentDirectory_;
  // May refer to an empty function, as the parameter's default is one; otherOwnersFile() tests it
  // before calling.
  const OwnerLookup& owners_;
};

}  // namespace

std::string diagnosis(const RunFailure& failure, const RunNotes& notes,
                      std::span<const platform::FileNote> files,
                      const std::string& currentDirectory, const OwnerLookup& owners) {
  // The object lives only for this expression, so its references to the arguments stay valid, a
  // defaulted owner lookup included.
  return Diagnosis(failure, notes, files, currentDirectory, owners).line();
}

std::string diagnosis(const RunFailure& failure, const RunNotes& notes,
                      const platform::FileTable& files) {
  return diagnosis(failure, notes, files.fileNotes(), files.currentDirectory(),
                   [&files](const std::string& hostPath, platform::OwnerOf what) {
                     // The table is captured by reference, which is enough because the lookup is
                     // used only while this call runs.
                     return files.otherOwner(hostPath, what);
                   });
}

std::string visibleText(std::string_view text) {
  std::string shown(text);
  for (char& byte : shown) {
    // Taken as unsigned because char may be signed: byte 0xE9 would then be negative, count as
    // below 32 and be lost. As 233 it is kept, while a line feed, 10, becomes "?". One byte
    // replaces one byte, so the length does not change.
    const auto value = static_cast<unsigned char>(byte);
    if (value < 32 || value == 127) byte = '?';
  }
  return shown;
}

}  // namespace ranklist::app
