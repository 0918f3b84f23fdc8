#include "platform/file_table.h"

#include <cstring>

#include "platform/text_line.h"

namespace ranklist::platform {

namespace {

constexpr std::size_t kWriteBuffer = 64 * 1024;

enum class SlotKind { kFree, kInput, kRecords, kOutput };

// Reads a text file for the line reader.
class HostSource : public ByteSource {
 public:
  HostSource(HostFiles& host, HostHandle file) : host_(host), file_(file) {}
  std::size_t read(char* buffer, std::size_t size, Location location) override {
    return host_.read(file_, buffer, size, location);
  }

 private:
  HostFiles& host_;
  HostHandle file_;
};

}  // namespace

struct FileTable::Slot {
  SlotKind kind = SlotKind::kFree;
  HostHandle handle;
  HostFile file;
  bool whole = false;  // opened with Replace::kWhole
  std::string beside;  // where it is written, when not in place
  std::unique_ptr<TextLineReader> reader;
  std::string pending;  // output not yet written
};

FileTable::FileTable(const std::string& currentDirectory, std::unique_ptr<HostFiles> host)
    : host_(std::move(host)), currentDirectory_(host_->absoluteDirectory(currentDirectory)) {
  for (auto& slot : slots_) slot = std::make_unique<Slot>();
}

FileTable::~FileTable() {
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

void FileTable::holdLock(std::string_view path, Location location) {
  if (locked_) return;
  locked_ = host_->lockExclusive(resolve(path, location).path, lock_);
}

HostFile FileTable::resolve(std::string_view path, Location location) const {
  std::size_t note = 0;
  return resolveNoted(path, location, note);
}

std::size_t FileTable::beginNote(Location location, std::string_view written) const {
  std::size_t index = 0;
  while (index < notes_.size() && !(notes_[index].location == location)) ++index;
  if (index == notes_.size()) notes_.emplace_back();
  notes_[index] = FileNote{};
  notes_[index].location = location;
  notes_[index].written = written;
  return index;
}

HostFile FileTable::resolveNoted(std::string_view path, Location location,
                                 std::size_t& note) const {
  note = beginNote(location, path);
  HostFile file = resolveHostPath(*host_, path, currentDirectory_, location, &notes_[note].trace);
  notes_[note].hostPath = file.path;
  notes_[note].existed = file.exists;
  return file;
}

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
  HostFile file = resolveNoted(path, location, note);
  const HostHandle handle = host_->openForReading(file.path, location);
  notes_[note].opened = true;
  slot.kind = SlotKind::kInput;
  slot.handle = handle;
  slot.file = std::move(file);
  slot.reader = std::make_unique<TextLineReader>(std::make_unique<HostSource>(*host_, handle));
}

void FileTable::openOutput(int number, std::string_view path, Location location, Replace replace) {
  Slot& slot = freeSlot(number, location);
  std::size_t note = 0;
  HostFile file = resolveNoted(path, location, note);
  openFound(slot, std::move(file), location, replace, note);
}

HostFile FileTable::hostFile(const std::string& hostPath) const {
  HostFile file;
  file.path = host_->hostFilePath(hostPath, currentDirectory_);
  const HostEntry found = host_->entry(file.path);
  file.exists = found.exists;
  file.volume = found.volume;
  file.index = found.index;
  return file;
}

void FileTable::openHostOutput(int number, const std::string& hostPath, Location location,
                               Replace replace) {
  Slot& slot = freeSlot(number, location);
  const std::size_t note = beginNote(location, hostPath);
  HostFile file = hostFile(hostPath);
  notes_[note].hostPath = file.path;
  notes_[note].existed = file.exists;
  openFound(slot, std::move(file), location, replace, note);
}

void FileTable::openFound(Slot& slot, HostFile file, Location location, Replace replace,
                          std::size_t note) {
  for (const auto& other : slots_) {
    if (other->kind != SlotKind::kFree && sameHostFile(other->file, file)) {
      throw RunFailure(FailureCode::kFileAlreadyOpen, location);
    }
  }
  if (replace == Replace::kWhole) {
    slot.handle = host_->openReplacement(file.path, slot.beside, location);
    slot.whole = true;
  } else {
    slot.handle = host_->openForWriting(file.path, replace, location);
  }
  notes_[note].opened = true;
  slot.kind = SlotKind::kOutput;
  slot.file = std::move(file);
  slot.pending.reserve(2 * kWriteBuffer);
}

void FileTable::openRecords(int number, std::string_view path, Location location) {
  Slot& slot = freeSlot(number, location);
  std::size_t note = 0;
  HostFile file = resolveNoted(path, location, note);
  slot.handle = host_->openForRecords(file.path, location);
  notes_[note].opened = true;
  slot.kind = SlotKind::kRecords;
  slot.file = std::move(file);
}

std::uint64_t FileTable::length(int number, Location location) {
  Slot& slot = slotFor(number, location);
  if (slot.kind == SlotKind::kFree) throw RunFailure(FailureCode::kBadFileNameOrNumber, location);
  return host_->length(slot.handle, location) + slot.pending.size();
}

void FileTable::readRecord(int number, std::uint64_t index, std::span<char> record,
                           Location location) {
  Slot& slot = slotFor(number, location);
  if (slot.kind != SlotKind::kRecords) {
    throw RunFailure(FailureCode::kBadFileNameOrNumber, location);
  }
  const std::size_t got =
      host_->readAt(slot.handle, index * record.size(), record.data(), record.size(), location);
  std::memset(record.data() + got, 0, record.size() - got);
}

TextLineReader& FileTable::lineReader(int number, Location location) {
  Slot& slot = slotFor(number, location);
  if (slot.kind != SlotKind::kInput) throw RunFailure(FailureCode::kBadFileNameOrNumber, location);
  return *slot.reader;
}

void FileTable::write(int number, std::string_view bytes, Location location) {
  Slot& slot = slotFor(number, location);
  if (slot.kind != SlotKind::kOutput) throw RunFailure(FailureCode::kBadFileNameOrNumber, location);
  slot.pending.append(bytes);
  if (slot.pending.size() >= kWriteBuffer) flush(slot, location, kWriteBuffer);
}

void FileTable::flush(Slot& slot, Location location, std::size_t unit) {
  // Only whole units go out before the close: writes at aligned offsets let the host keep
  // the file in large cache pages, which a large work file's sorts read and free faster.
  const std::size_t size = slot.pending.size() / unit * unit;
  try {
    host_->write(slot.handle, std::string_view(slot.pending).substr(0, size), location);
  } catch (const RunFailure&) {
    // A failed write closes the file at once, without the rest.
    host_->release(slot.handle);
    const bool whole = slot.whole;
    if (whole) dropReplacement(slot);
    slot = Slot{};
    if (whole) settleReplacements(location);
    throw;
  }
  slot.pending.erase(0, size);
}

void FileTable::close(int number, Location location) {
  Slot& slot = slotFor(number, location);
  if (slot.kind == SlotKind::kFree) return;
  if (slot.kind == SlotKind::kOutput) flush(slot, location, 1);  // frees the slot if it fails
  const HostHandle handle = slot.handle;
  const bool wasOutput = slot.kind == SlotKind::kOutput;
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
    dropReplacement(closing);
    settleReplacements(location);
    throw;
  }
  if (replacementsFailed_) {
    dropReplacement(closing);
  } else if (!closing.beside.empty()) {
    waiting_.push_back({closing.beside, closing.file.path});
  }
  settleReplacements(location);
}

void FileTable::abandonReplacements() {
  replacementsFailed_ = true;
  settleReplacements(Location{});
}

void FileTable::dropReplacement(const Slot& slot) {
  if (!slot.beside.empty()) host_->discard(slot.beside);
  replacementsFailed_ = true;
}

void FileTable::settleReplacements(Location location) {
  for (const auto& slot : slots_) {
    if (slot->kind == SlotKind::kOutput && slot->whole) return;  // the group is not complete
  }
  std::vector<Waiting> group = std::move(waiting_);
  waiting_.clear();
  const bool failed = replacementsFailed_;
  replacementsFailed_ = false;
  for (std::size_t i = 0; i < group.size(); ++i) {
    if (failed) {
      host_->discard(group[i].beside);
      continue;
    }
    try {
      host_->putInPlace(group[i].beside, group[i].target, location);
    } catch (const RunFailure&) {
      for (std::size_t rest = i + 1; rest < group.size(); ++rest)
        host_->discard(group[rest].beside);
      throw;
    }
  }
}

void FileTable::closeAll(Location location) {
  for (int number = 1; number <= kFileNumbers; ++number) close(number, location);
}

std::string readTextLine(FileTable& files, int number, Location location) {
  return files.lineReader(number, location).readLine(location);
}

}  // namespace ranklist::platform
