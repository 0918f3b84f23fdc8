/*
 * Keeps the run's numbered files, from finding a path to putting finished output in place, and
 * leaves the actual input and output to HostFiles. An open looks up the path, notes what it found
 * under the caller's location and fills a slot; reads, writes and closes then go through that
 * slot. Lists of inputs and written files outlive the slots, so a later output cannot land on a
 * file the run has read from outside. Outputs opened with Replace::kWhole form a group that takes
 * effect only when the last of them is closed, and is dropped if one fails.
 */
#include "platform/file_table.h"

#include <cstring>

#include "platform/text_line.h"

namespace ranklist::platform {

namespace {

// Also the unit in which output goes to the host before the close.
constexpr std::size_t kWriteBuffer = 64 * 1024;

enum class SlotKind { kFree, kInput, kRecords, kOutput };

// Reads a text file for the line reader.
class HostSource : public ByteSource {
 public:
  // Borrows both the host and the handle: the slot's close releases the handle, so a source must
  // not be used after it.
  HostSource(HostFiles& host, HostHandle file) : host_(host), file_(file) {}
  std::size_t read(char* buffer, std::size_t size, Location location) override {
    return host_.read(file_, buffer, size, location);
  }

 private:
  HostFiles& host_;
  HostHandle file_;
};

}  // namespace

// What one file number holds while open. Assigning Slot{} frees the number, and must be done
// before settleReplacements, which looks for whole outputs still open.
struct FileTable::Slot {
  SlotKind kind = SlotKind::kFree;
  HostHandle handle;
  ResolvedFile file;
  bool whole = false;  // opened with Replace::kWhole
  std::string beside;  // where it is written, when not in place
  std::unique_ptr<TextLineReader> reader;
  std::string pending;  // output not yet written
};

// A whole output without a file beside it has only the old file's handle. Its text stays in
// `pending` until the group completes, so that the old contents survive a failure before then.
bool FileTable::heldInMemory(const Slot& slot) {
  return slot.kind == SlotKind::kOutput && slot.whole && slot.beside.empty();
}

// The directory is made absolute through host_, so host_ has to be initialized before
// currentDirectory_.
FileTable::FileTable(const std::string& currentDirectory, std::unique_ptr<HostFiles> host)
    : host_(std::move(host)), currentDirectory_(host_->absoluteDirectory(currentDirectory)) {
  for (auto& slot : slots_) slot = std::make_unique<Slot>();
}

FileTable::~FileTable() {
  // Must come before the closes: a whole output still open keeps the failed mark set, so closing
  // it below drops it instead of completing the group.
  abandonReplacements();  // only a close of the run's own puts bulletins in place
  for (int number = 1; number <= kFileNumbers; ++number) {
    try {
      close(number, Location{});
    } catch (const RunFailure&) {
      // Nothing is left to report to at this point.
    }
  }
  if (locked_) host_->release(lock_);
}

// Takes at most one lock for the table's life. A path that cannot be resolved, a missing file or
// one the host does not trust is passed over without a lock and without an error.
void FileTable::holdLock(std::string_view path, Location location,
                         const std::function<void()>& waiting) {
  if (locked_) return;
  std::size_t note = 0;
  ResolvedFile file;
  try {
    file = resolveNoted(path, location, note);
  } catch (const RunFailure&) {
    return;  // the file's own open reports it
  }
  if (!file.exists || !host_->trusted(file.path)) return;
  // The first try does not wait, so `waiting` is called only when the lock really is busy; the
  // second try then waits up to kLockPatience.
  LockState state = host_->lockExclusive(file.path, lock_, std::chrono::milliseconds::zero());
  if (state == LockState::kBusy) {
    if (waiting) waiting();
    state = host_->lockExclusive(file.path, lock_, kLockPatience);
  }
  if (state == LockState::kBusy) {
    notes_[note].lockHolder = host_->lockHolder(file.path);
    throw RunFailure(FailureCode::kPermissionDenied, location);
  }
  // A state that is neither busy nor held lets the run go on without a lock.
  locked_ = state == LockState::kHeld;
  // Counted as an input from now on, so the run cannot open the locked file for output.
  if (locked_) rememberInput(std::move(file));
}

ResolvedFile FileTable::resolve(std::string_view path, Location location) {
  std::size_t note = 0;
  return resolveNoted(path, location, note);
}

// There is one note per location, and a new attempt at the same location starts it afresh. Callers
// keep the index and not a reference, since adding a note can move the others.
std::size_t FileTable::beginNote(Location location, std::string_view written) {
  std::size_t index = 0;
  while (index < notes_.size() && !(notes_[index].location == location)) ++index;
  if (index == notes_.size()) notes_.emplace_back();
  notes_[index] = FileNote{};
  notes_[index].location = location;
  notes_[index].written = written;
  return index;
}

// Looks a path up once per spelling, so the same text leads to the same host path for the whole
// run even if files appear meanwhile. The note is begun first, so that a failed lookup still
// leaves its trace.
ResolvedFile FileTable::resolveNoted(std::string_view path, Location location, std::size_t& note) {
  note = beginNote(location, path);
  ResolvedFile file;
  bool known = false;
  for (auto& [written, found] : found_) {
    if (written != path) continue;
    // Found once; its identity taken again, as the run may have made or replaced it since.
    takeIdentity(*host_, found);
    file = found;
    known = true;
    break;
  }
  if (!known) {
    file = resolveHostPath(*host_, path, currentDirectory_, location, &notes_[note].trace);
    found_.emplace_back(std::string(path), file);
  }
  notes_[note].hostPath = file.path;
  notes_[note].existed = file.exists;
  return file;
}

// A file clashes when it is open in a slot or was read as an input. An input that the run itself
// wrote, such as a work file written and read back, may be written again once closed.
bool FileTable::isInUse(const ResolvedFile& file) const {
  for (const auto& slot : slots_) {
    if (slot->kind != SlotKind::kFree && sameResolvedFile(slot->file, file)) return true;
  }
  for (const ResolvedFile& input : inputs_) {
    if (!sameResolvedFile(input, file)) continue;
    bool ours = false;
    for (const ResolvedFile& output : written_) ours = ours || sameResolvedFile(output, input);
    if (!ours) return true;
  }
  return false;
}

void FileTable::rememberInput(ResolvedFile file) {
  // A file missing at lookup is identified now, when its open has succeeded; without this, isInUse
  // would compare against the state before it existed.
  if (!file.exists) takeIdentity(*host_, file);
  for (ResolvedFile& known : inputs_) {
    if (known.path == file.path) {
      known = std::move(file);  // read again: its identity as it is now
      return;
    }
  }
  inputs_.push_back(std::move(file));
}

void FileTable::removeLeftovers(std::string_view path, std::string_view prefix, LeftoverTail tail,
                                Location location) {
  removeLeftoversBeside(resolve(path, location).path, prefix, tail);
}

void FileTable::removeLeftoversBeside(const std::string& hostPath, std::string_view prefix,
                                      LeftoverTail tail) {
  const std::size_t slash = hostPath.find_last_of("/\\");
  if (slash == std::string::npos) return;
  // A slash at position 0 is kept, so "/RANKS" gives the folder "/" and not an empty name;
  // "/bbs/RANKS" gives "/bbs".
  host_->removeLeftovers(hostPath.substr(0, slash == 0 ? 1 : slash), prefix, tail);
}

// Numbers run from 1 to kFileNumbers, slots from 0.
FileTable::Slot& FileTable::slotFor(int number, Location location) const {
  if (number < 1 || number > kFileNumbers) {
    throw RunFailure(FailureCode::kBadFileNameOrNumber, location);
  }
  return *slots_[number - 1];
}

FileTable::Slot& FileTable::freeSlot(int number, Location location) {
  Slot& slot = slotFor(number, location);
  if (slot.kind != SlotKind::kFree) throw RunFailure(FailureCode::kFileAlreadyOpen, location);
  return slot;
}

bool FileTable::isOpen(int number) const {
  return number >= 1 && number <= kFileNumbers && slots_[number - 1]->kind != SlotKind::kFree;
}

void FileTable::openInput(int number, std::string_view path, Location location) {
  Slot& slot = freeSlot(number, location);
  std::size_t note = 0;
  ResolvedFile file = resolveNoted(path, location, note);
  // The slot is filled only after the open succeeds, so a failed open leaves the number free.
  const HostHandle handle = host_->openForReading(file.path, location);
  notes_[note].opened = true;
  rememberInput(file);
  slot.kind = SlotKind::kInput;
  slot.handle = handle;
  slot.file = std::move(file);
  slot.reader = std::make_unique<TextLineReader>(std::make_unique<HostSource>(*host_, handle));
}

void FileTable::openOutput(int number, std::string_view path, Location location, Replace replace) {
  // Asked before the lookup too, so a number already open is reported ahead of any trouble with
  // the path.
  freeSlot(number, location);
  openOutput(number, resolve(path, location), location, replace);
}

void FileTable::openOutput(int number, const ResolvedFile& file, Location location,
                           Replace replace) {
  Slot& slot = freeSlot(number, location);
  const std::size_t note = beginNote(location, writtenAs(file));
  notes_[note].hostPath = file.path;
  notes_[note].existed = file.exists;
  openFound(slot, file, location, replace, note);
}

// Gives back the spelling a path was first looked up under, so that the note shows what was
// written and not the host's form of it; a file never looked up so is named by its host path.
std::string FileTable::writtenAs(const ResolvedFile& file) const {
  for (const auto& [written, found] : found_) {
    if (found.path == file.path) return written;
  }
  return file.path;
}

// Neither notes the path nor asks whether it is trusted: a caller that goes on to open the file
// must do both.
ResolvedFile FileTable::lookUpHostPath(const std::string& hostPath) const {
  ResolvedFile file;
  file.path = host_->hostFilePath(hostPath, currentDirectory_);
  takeIdentity(*host_, file);
  return file;
}

void FileTable::openHostOutput(int number, const std::string& hostPath, Location location,
                               Replace replace) {
  Slot& slot = freeSlot(number, location);
  const std::size_t note = beginNote(location, hostPath);
  ResolvedFile file = lookUpHostPath(hostPath);
  notes_[note].hostPath = file.path;
  notes_[note].existed = file.exists;
  trustHostPath(file, note, location);
  openFound(slot, std::move(file), location, replace, note);
}

// Asks about each leading part of the path, then the whole: "/a/b" is checked as "/a" and "/a/b".
// The search starts at position 1, so a leading slash alone is not an entry.
void FileTable::trustHostPath(const ResolvedFile& file, std::size_t note, Location location) {
  // A host path is not found through the lookup, so the trust rule is asked here.
  for (std::size_t end = file.path.find_first_of("/\\", 1);;
       end = file.path.find_first_of("/\\", end + 1)) {
    const std::string entry = file.path.substr(0, end);
    if (!host_->trusted(entry)) {
      noteRefused(*host_, entry, end == std::string::npos, notes_[note].trace);
      throw RunFailure(FailureCode::kPathFileAccessError, location);
    }
    // Must leave the loop here: the step adds 1 to npos, which wraps to 0 and would start the walk
    // again.
    if (end == std::string::npos) break;
  }
}

// Uses no file number and does not remember the file as an input, which is what lets the run later
// replace the same file through openHostOutput. No value means no file; an empty string means a
// file with nothing in it.
std::optional<std::string> FileTable::readHostFile(const std::string& hostPath, Location location) {
  const std::size_t note = beginNote(location, hostPath);
  const ResolvedFile file = lookUpHostPath(hostPath);
  notes_[note].hostPath = file.path;
  notes_[note].existed = file.exists;
  trustHostPath(file, note, location);
  if (!file.exists) return std::nullopt;
  const HostHandle handle = host_->openForReading(file.path, location);
  notes_[note].opened = true;
  std::string bytes;
  try {
    // The length only sizes the buffer; the loop reads until the host gives nothing, so a file
    // that changes size meanwhile is still read to its end.
    bytes.reserve(static_cast<std::size_t>(host_->length(handle, location)));
    char buffer[1 << 16];
    while (const std::size_t got = host_->read(handle, buffer, sizeof buffer, location)) {
      bytes.append(buffer, got);
    }
  } catch (...) {
    // No slot owns this handle, so it has to be released here, whatever was thrown.
    host_->release(handle);
    throw;
  }
  host_->release(handle);
  return bytes;
}

void FileTable::openFound(Slot& slot, ResolvedFile file, Location location, Replace replace,
                          std::size_t note) {
  // Comes before anything is removed or opened, so a refused output leaves the host's files
  // untouched.
  if (isInUse(file)) throw RunFailure(FailureCode::kFileAlreadyOpen, location);
  if (replace == Replace::kWhole) {
    // What a run that no longer runs left beside this file, named as openReplacement names.
    const std::string name = file.path.substr(file.path.find_last_of("/\\") + 1);
    removeLeftoversBeside(file.path, "." + name + ".", LeftoverTail::kNumber);
    // The host fills `beside` with the path it writes to, or leaves it empty when the output has
    // to be held in memory.
    slot.handle = host_->openReplacement(file.path, slot.beside, location);
    slot.whole = true;
  } else {
    slot.handle = host_->openForWriting(file.path, replace, location);
  }
  notes_[note].opened = true;
  slot.kind = SlotKind::kOutput;
  slot.file = file;
  // Stays listed after the close, which is how isInUse tells the run's own work files from outside
  // inputs.
  written_.push_back(file);
  slot.pending.reserve(2 * kWriteBuffer);
}

void FileTable::openRecords(int number, std::string_view path, Location location) {
  Slot& slot = freeSlot(number, location);
  std::size_t note = 0;
  ResolvedFile file = resolveNoted(path, location, note);
  slot.handle = host_->openForRecords(file.path, location);
  notes_[note].opened = true;
  rememberInput(file);
  slot.kind = SlotKind::kRecords;
  slot.file = std::move(file);
}

std::uint64_t FileTable::length(int number, Location location) {
  Slot& slot = slotFor(number, location);
  if (slot.kind == SlotKind::kFree) throw RunFailure(FailureCode::kBadFileNameOrNumber, location);
  // The handle still leads to the old contents here, so the host's length would be the wrong one.
  if (heldInMemory(slot)) return slot.pending.size();
  return host_->length(slot.handle, location) + slot.pending.size();
}

void FileTable::readRecord(int number, std::uint64_t index, std::span<char> record,
                           Location location) {
  readRecords(number, index, record.size(), record, location);
}

// Fills `block` from record `first`, counted from 0. Whatever lies past the file's end becomes
// zero bytes and is no error: 400 bytes asked for where 250 remain gives 250 read and 150 zeros.
void FileTable::readRecords(int number, std::uint64_t first, std::size_t recordSize,
                            std::span<char> block, Location location) {
  Slot& slot = slotFor(number, location);
  if (slot.kind != SlotKind::kRecords) {
    throw RunFailure(FailureCode::kBadFileNameOrNumber, location);
  }
  // A host may give a large read in parts; only a read that gives nothing is the file's end.
  const std::uint64_t offset = first * recordSize;
  std::size_t got = 0;
  while (got < block.size()) {
    const std::size_t part = host_->readAt(slot.handle, offset + got, block.data() + got,
                                           block.size() - got, location);
    if (part == 0) break;
    got += part;
  }
  std::memset(block.data() + got, 0, block.size() - got);
}

TextLineReader& FileTable::lineReader(int number, Location location) {
  Slot& slot = slotFor(number, location);
  if (slot.kind != SlotKind::kInput) throw RunFailure(FailureCode::kBadFileNameOrNumber, location);
  // The slot owns the reader, so the reference is good only until the number is closed.
  return *slot.reader;
}

void FileTable::write(int number, std::string_view bytes, Location location) {
  Slot& slot = slotFor(number, location);
  if (slot.kind != SlotKind::kOutput) throw RunFailure(FailureCode::kBadFileNameOrNumber, location);
  if (heldInMemory(slot) || slot.pending.size() + bytes.size() < kWriteBuffer) {
    slot.pending.append(bytes);
    return;
  }
  // A large write goes to the host from the caller's bytes, in whole buffers as a flush
  // writes them: the pending bytes made up to a whole buffer first, the rest left pending.
  const std::size_t topUp = (kWriteBuffer - slot.pending.size() % kWriteBuffer) % kWriteBuffer;
  // With 60000 bytes pending and 150000 given, 5536 top the buffer up to 65536, 131072 go straight
  // to the host and 13392 stay pending. The test above ensures that `bytes` holds enough for the
  // top-up.
  slot.pending.append(bytes.substr(0, topUp));
  bytes.remove_prefix(topUp);
  if (!slot.pending.empty()) flush(slot, location, kWriteBuffer);  // frees the slot if it fails
  const std::size_t whole = bytes.size() / kWriteBuffer * kWriteBuffer;
  if (whole > 0) {
    try {
      host_->write(slot.handle, bytes.substr(0, whole), location);
    } catch (const RunFailure&) {
      dropFailedOutput(slot, location);
      throw;
    }
  }
  slot.pending.append(bytes.substr(whole));
}

// Writes the largest multiple of `unit` and keeps the remainder pending; a unit of 1 writes
// everything, as the close needs. On failure the slot is already freed when the exception leaves,
// so callers must not go on using it.
void FileTable::flush(Slot& slot, Location location, std::size_t unit) {
  // Only whole units go out before the close: writes at aligned offsets let the host keep
  // the file in large cache pages, which a large work file's sorts read and free faster.
  const std::size_t size = slot.pending.size() / unit * unit;
  try {
    host_->write(slot.handle, std::string_view(slot.pending).substr(0, size), location);
  } catch (const RunFailure&) {
    dropFailedOutput(slot, location);
    throw;
  }
  slot.pending.erase(0, size);
}

void FileTable::dropFailedOutput(Slot& slot, Location location) {
  // A failed write closes the file at once, without the rest.
  host_->release(slot.handle);
  // Read before the slot is reset, as is the path beside that dropReplacement needs.
  const bool whole = slot.whole;
  if (whole) dropReplacement(slot);
  slot = Slot{};
  // The failed file may have been the last one the group was waiting for, so the group is settled
  // here as well.
  if (whole) settleReplacements(location);
}

void FileTable::close(int number, Location location) {
  Slot& slot = slotFor(number, location);
  // Closing a free number does nothing, so closeAll and the destructor can walk through all
  // numbers.
  if (slot.kind == SlotKind::kFree) return;
  if (heldInMemory(slot)) {
    // Written only with the rest of its group (settleReplacements).
    Slot closing = std::move(slot);
    slot = Slot{};
    if (replacementsFailed_) {
      host_->release(closing.handle);
    } else {
      // The empty first field marks a member held in memory; its handle stays open until the group
      // is settled.
      waiting_.push_back({"", closing.file.path, closing.handle, std::move(closing.pending)});
    }
    settleReplacements(location);
    return;
  }
  if (slot.kind == SlotKind::kOutput) flush(slot, location, 1);  // frees the slot if it fails
  const HostHandle handle = slot.handle;
  const bool wasOutput = slot.kind == SlotKind::kOutput;
  // The slot is emptied before the host's close, so the number is free even when that close fails.
  Slot closing = std::move(slot);
  slot = Slot{};
  if (!wasOutput) {
    host_->release(handle);
    return;
  }
  if (!closing.whole) {
    host_->close(handle, location);
    return;
  }
  try {
    host_->close(handle, location);
  } catch (const RunFailure&) {
    // A replacement whose close failed may be incomplete, so it is discarded and the whole group
    // fails with it.
    dropReplacement(closing);
    settleReplacements(location);
    throw;
  }
  if (replacementsFailed_) {
    dropReplacement(closing);
  } else if (!closing.beside.empty()) {
    // The file beside is complete and closed, so only its path and target wait, with no handle or
    // text.
    waiting_.push_back({closing.beside, closing.file.path, HostHandle{}, {}});
  }
  settleReplacements(location);
}

void FileTable::abandonReplacements() {
  replacementsFailed_ = true;
  settleReplacements(Location{});
}

// One lost member marks the group as failed; those already waiting and those closed later are then
// dropped too.
void FileTable::dropReplacement(const Slot& slot) {
  if (!slot.beside.empty()) host_->discard(slot.beside);
  replacementsFailed_ = true;
}

// Does nothing while a whole output is open; the close or failure of the last one decides for all
// of them.
void FileTable::settleReplacements(Location location) {
  for (const auto& slot : slots_) {
    if (slot->kind == SlotKind::kOutput && slot->whole) return;  // the group is not complete
  }
  // The list and the failed mark are cleared before the group is completed, since that can throw
  // and the next group must start empty.
  std::vector<Waiting> group = std::move(waiting_);
  waiting_.clear();
  const bool failed = replacementsFailed_;
  replacementsFailed_ = false;
  if (!failed) {
    completeGroup(group, location);
    return;
  }
  for (const Waiting& member : group) {
    if (member.beside.empty()) {
      host_->release(member.handle);
    } else {
      host_->discard(member.beside);
    }
  }
}

// Works from what can be refused to what cannot be undone: space, then places, then the texts held
// in memory, then the renames. A failure in the first two steps leaves the targets' contents as
// they were.
void FileTable::completeGroup(std::vector<Waiting>& group, Location location) {
  // Each member is let go of exactly once; whatever fails, the rest change nothing.
  std::vector<bool> settled(group.size(), false);
  try {
    for (const Waiting& member : group) {
      if (member.beside.empty()) host_->reserve(member.handle, member.text.size(), location);
    }
    // Which of the files beside can be moved into place is settled before anything is.
    for (const Waiting& member : group) {
      if (!member.beside.empty()) host_->settlePlace(member.beside, member.target, location);
    }
    for (std::size_t i = 0; i < group.size(); ++i) {
      if (!group[i].beside.empty()) continue;
      // Marked before the attempt, because from here on this step lets go of the handle itself;
      // the cleanup below must not release it a second time.
      settled[i] = true;
      try {
        host_->overwrite(group[i].handle, group[i].text, location);
      } catch (const RunFailure&) {
        host_->release(group[i].handle);
        throw;
      }
      host_->close(group[i].handle, location);
    }
    // The renames last: each puts a complete file in place at once.
    for (std::size_t i = 0; i < group.size(); ++i) {
      if (group[i].beside.empty()) continue;
      settled[i] = true;
      host_->putInPlace(group[i].beside, group[i].target, location);
    }
  } catch (const RunFailure&) {
    // Only members not yet reached are let go here. If the second of three renames fails, the
    // first stays in place and the third is discarded.
    for (std::size_t i = 0; i < group.size(); ++i) {
      if (settled[i]) continue;
      if (group[i].beside.empty()) {
        host_->release(group[i].handle);
      } else {
        host_->discard(group[i].beside);
      }
    }
    throw;
  }
}

void FileTable::closeAll(Location location) {
  // Goes in number order and stops at the first close that throws; later numbers stay open for
  // another close or the destructor.
  for (int number = 1; number <= kFileNumbers; ++number) close(number, location);
}

std::string readTextLine(FileTable& files, int number, Location location) {
  return files.lineReader(number, location).readLine(location);
}

}  // namespace ranklist::platform
