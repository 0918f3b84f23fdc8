// The file calls on Windows: what another program's sharing does to us and ours to it,
// identity by volume and file index, a record read at its offset, folder listings.

#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/host_files.h"
#include "platform/host_path.h"
#include "platform/windows/host_files_windows.h"
#include "test_support.h"

namespace ranklist::platform {
namespace {

using ranklist::testing::ScratchDir;
using ranklist::testing::writeFile;

constexpr Location kHere{2, 0x13};

// Another program's handle on `path`, with `share`.
class OtherHandle {
 public:
  OtherHandle(const std::string& path, DWORD access, DWORD share)
      : handle_(::CreateFileW(std::filesystem::path(path).wstring().c_str(), access, share, nullptr,
                              OPEN_EXISTING, 0, nullptr)) {
    EXPECT_NE(handle_, INVALID_HANDLE_VALUE) << path;
  }
  ~OtherHandle() { ::CloseHandle(handle_); }
  HANDLE get() const { return handle_; }
  OtherHandle(const OtherHandle&) = delete;
  OtherHandle& operator=(const OtherHandle&) = delete;

 private:
  HANDLE handle_;
};

TEST(WindowsHostFiles, AFileAnotherProgramHoldsWithoutSharingIsPermissionDenied) {
  ScratchDir dir;
  writeFile(dir / "USERS.DAT", std::string(256, 'u'));
  writeFile(dir / "BLT5", "old");
  auto host = makeHostFiles();
  {
    const OtherHandle other(dir / "USERS.DAT", GENERIC_READ, 0);
    EXPECT_RUN_FAILURE(host->openForRecords(dir / "USERS.DAT", kHere),
                       FailureCode::kPermissionDenied);
    EXPECT_RUN_FAILURE(host->openForReading(dir / "USERS.DAT", kHere),
                       FailureCode::kPermissionDenied);
  }
  {
    const OtherHandle reader(dir / "BLT5", GENERIC_READ, FILE_SHARE_READ);
    EXPECT_RUN_FAILURE(host->openForWriting(dir / "BLT5", Replace::kTruncate, kHere),
                       FailureCode::kPermissionDenied);
  }
}

TEST(WindowsHostFiles, OurOpenFilesLetOthersReadWriteAndDelete) {
  ScratchDir dir;
  writeFile(dir / "USERS.DAT", std::string(256, 'u'));
  auto host = makeHostFiles();
  const HostHandle records = host->openForRecords(dir / "USERS.DAT", kHere);
  const HostHandle written = host->openForWriting(dir / "BLT5", Replace::kTruncate, kHere);
  {
    const OtherHandle board(dir / "USERS.DAT", GENERIC_READ | GENERIC_WRITE,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
    const OtherHandle node(dir / "BLT5", GENERIC_READ,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
  }
  EXPECT_TRUE(::DeleteFileW(std::filesystem::path(dir / "USERS.DAT").wstring().c_str()));
  host->release(records);
  host->close(written, kHere);
}

TEST(WindowsHostFiles, ARecordIsReadAtItsOffset) {
  ScratchDir dir;
  std::string bytes;
  for (int record = 0; record < 3; ++record)
    bytes += std::string(128, static_cast<char>('a' + record));
  writeFile(dir / "USERS.DAT", bytes);
  auto host = makeHostFiles();
  const HostHandle file = host->openForRecords(dir / "USERS.DAT", kHere);
  EXPECT_EQ(host->length(file, kHere), 384u);
  char record[128];
  ASSERT_EQ(host->readAt(file, 256, record, sizeof record, kHere), 128u);
  EXPECT_EQ(std::string(record, 128), std::string(128, 'c'));
  EXPECT_EQ(host->readAt(file, 320, record, sizeof record, kHere), 64u);
  EXPECT_EQ(host->readAt(file, 384, record, sizeof record, kHere), 0u);
  host->release(file);
}

TEST(WindowsHostFiles, IdentityIsTheVolumeAndFileIndexOfEachFile) {
  ScratchDir dir;
  writeFile(dir / "USERS.DAT", "a");
  writeFile(dir / "OTHER.DAT", "b");
  auto host = makeHostFiles();
  const HostEntry users = host->entry(dir / "USERS.DAT");
  const HostEntry again = host->entry(dir / "users.dat");
  const HostEntry other = host->entry(dir / "OTHER.DAT");
  ASSERT_TRUE(users.exists && again.exists && other.exists);
  EXPECT_EQ(users.volume, again.volume);
  EXPECT_EQ(users.index, again.index);
  EXPECT_NE(users.index, other.index);  // not every file the same, as a zero index would say
  EXPECT_FALSE(users.folder);
  EXPECT_TRUE(host->entry(dir.path()).folder);
  const HostEntry missing = host->entry(dir / "MISSING");
  EXPECT_FALSE(missing.named || missing.exists);
}

TEST(WindowsHostFiles, AFolderListsItsNamesAndAMissingOneIsPathNotFound) {
  ScratchDir dir;
  writeFile(dir / "usertemp.prn", "");
  std::filesystem::create_directory(dir / "BBS");
  auto host = makeHostFiles();
  auto names = host->listFolder(dir.path(), kHere);
  ASSERT_TRUE(names.has_value());
  std::sort(names->begin(), names->end());
  EXPECT_EQ(*names, (std::vector<std::string>{"BBS", "usertemp.prn"}));
  EXPECT_RUN_FAILURE(host->listFolder(dir / "MISSING", kHere), FailureCode::kPathNotFound);
  EXPECT_RUN_FAILURE(host->openForReading(dir / "BBS", kHere), FailureCode::kPathFileAccessError);
  EXPECT_RUN_FAILURE(host->openForWriting(dir / "NONE/BLT5", Replace::kTruncate, kHere),
                     FailureCode::kPathNotFound);
}

// The bulletins are written beside and put in place: moved over the old name (MoveFileExW)
// where no node holds the old one open or holds it with every sharing, in place (the same
// bytes) where the node allows no delete sharing or wine refuses; a read-only old one is never
// replaced beside.
TEST(WindowsHostFiles, AFileWrittenBesideTakesThePlaceOfTheOldOneHoweverANodeHoldsIt) {
  constexpr DWORD kHolds[] = {DWORD{0xFFFFFFFF}, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE};
  for (const DWORD share : kHolds) {
    SCOPED_TRACE(share);
    ScratchDir dir;
    writeFile(dir / "BLT5", "the old bulletin");
    auto host = makeHostFiles();
    std::string beside;
    const HostHandle file = host->openReplacement(dir / "BLT5", beside, kHere);
    ASSERT_FALSE(beside.empty());
    host->write(file, "new", kHere);
    host->close(file, kHere);
    EXPECT_EQ(ranklist::testing::readFile(dir / "BLT5"), "the old bulletin");
    {
      std::optional<OtherHandle> node;
      if (share != 0xFFFFFFFF) node.emplace(dir / "BLT5", GENERIC_READ, share);
      host->putInPlace(beside, dir / "BLT5", kHere);
    }
    EXPECT_EQ(ranklist::testing::readFile(dir / "BLT5"), "new");
    auto names = host->listFolder(dir.path(), kHere);
    EXPECT_EQ(*names, std::vector<std::string>{"BLT5"});
  }
  ScratchDir dir;
  writeFile(dir / "BLT5", "read-only");
  ::SetFileAttributesW(std::filesystem::path(dir / "BLT5").wstring().c_str(),
                       FILE_ATTRIBUTE_READONLY);
  auto host = makeHostFiles();
  std::string beside = "unset";
  // Opened in place, or refused where the read-only attribute holds (wine lets root write).
  try {
    host->release(host->openReplacement(dir / "BLT5", beside, kHere));
  } catch (const RunFailure& failure) {
    EXPECT_EQ(messageText(failure.code()), messageText(FailureCode::kPathFileAccessError));
  }
  EXPECT_TRUE(beside.empty());
  ::SetFileAttributesW(std::filesystem::path(dir / "BLT5").wstring().c_str(),
                       FILE_ATTRIBUTE_NORMAL);
}

// A file written in place: its room is reserved with the old text whole, and a file let go
// of without its new text is as it was; the new text then ends it at its own length.
TEST(WindowsHostFiles, ReservedRoomKeepsTheOldTextUntilTheNewIsWrittenOver) {
  ScratchDir dir;
  writeFile(dir / "BLT5", "the old bulletin");
  auto host = makeHostFiles();
  std::string beside = "unset";
  ::CreateHardLinkW(std::filesystem::path(dir / "SECOND").wstring().c_str(),
                    std::filesystem::path(dir / "BLT5").wstring().c_str(), nullptr);
  HostHandle file = host->openReplacement(dir / "BLT5", beside, kHere);
  ASSERT_TRUE(beside.empty());  // a second name: in place
  host->reserve(file, 100000, kHere);
  EXPECT_EQ(ranklist::testing::readFile(dir / "BLT5").substr(0, 16), "the old bulletin");
  EXPECT_EQ(ranklist::testing::readFile(dir / "BLT5").size(), 100000u);
  host->release(file);
  EXPECT_EQ(ranklist::testing::readFile(dir / "BLT5"), "the old bulletin");
  file = host->openReplacement(dir / "BLT5", beside, kHere);
  host->reserve(file, 20, kHere);
  host->overwrite(file, "new text", kHere);
  host->close(file, kHere);
  EXPECT_EQ(ranklist::testing::readFile(dir / "BLT5"), "new text");
  EXPECT_EQ(ranklist::testing::readFile(dir / "SECOND"), "new text");
}

// The id of a process that has ended; `kept` keeps its handle open (it is then ended but known).
DWORD endedProcess(HANDLE* kept = nullptr) {
  STARTUPINFOW start = {};
  start.cb = sizeof start;
  PROCESS_INFORMATION process = {};
  std::wstring line = L"cmd.exe /c exit 0";
  EXPECT_TRUE(::CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW,
                               nullptr, nullptr, &start, &process));
  ::WaitForSingleObject(process.hProcess, INFINITE);
  ::CloseHandle(process.hThread);
  if (kept != nullptr) {
    *kept = process.hProcess;
  } else {
    ::CloseHandle(process.hProcess);
  }
  return process.dwProcessId;
}

// What processes that have ended left is removed; what a running process (this one) has, and
// every name of another shape, stays.
TEST(WindowsHostFiles, LeftoversOfEndedProcessesAreRemoved) {
  ScratchDir dir;
  HANDLE kept = nullptr;
  const std::string dead = std::to_string(endedProcess());
  const std::string known = std::to_string(endedProcess(&kept));
  const std::string live = std::to_string(::GetCurrentProcessId());
  const std::vector<std::string> gone = {".BLT5." + dead + ".0", ".BLT5." + known + ".12"};
  std::vector<std::string> stay = {".BLT5." + live + ".0", ".BLT5." + dead + ".x", ".BLT5." + dead,
                                   ".BLT5C." + dead + ".0", "BLT5"};
  for (const std::string& name : gone) writeFile(dir / name, "left");
  for (const std::string& name : stay) writeFile(dir / name, "kept");
  auto host = makeHostFiles();
  host->removeLeftovers(dir.path(), ".BLT5.", LeftoverTail::kNumber);
  ::CloseHandle(kept);
  auto names = *host->listFolder(dir.path(), kHere);
  std::sort(names.begin(), names.end());
  std::sort(stay.begin(), stay.end());
  EXPECT_EQ(names, stay);
  host->removeLeftovers(dir.path(), ".BLT5C.", LeftoverTail::kAny);
  EXPECT_FALSE(std::filesystem::exists(dir / (".BLT5C." + dead + ".0")));
  host->removeLeftovers(dir.path() + "/MISSING", ".BLT5.", LeftoverTail::kNumber);  // no failure
}

// The folder lock is a byte far past the end: the file's readers and writers never meet it,
// and a second lock waits until the first is let go of.
TEST(WindowsHostFiles, TheLockOfAFileLetsItsBytesBeReadAndMakesASecondLockWait) {
  ScratchDir dir;
  writeFile(dir / "RANKLIST.CFG", "Board\r\n");
  auto host = makeHostFiles();
  HostHandle first;
  ASSERT_TRUE(host->lockExclusive(dir / "RANKLIST.CFG", first));
  const HostHandle reader = host->openForReading(dir / "RANKLIST.CFG", kHere);
  char bytes[16];
  EXPECT_EQ(host->read(reader, bytes, sizeof bytes, kHere), 7u);
  host->release(reader);
  std::atomic<bool> taken = false;
  std::thread second([&] {
    HostHandle held;
    EXPECT_TRUE(host->lockExclusive(dir / "RANKLIST.CFG", held));
    taken = true;
    host->release(held);
  });
  ::Sleep(300);
  EXPECT_FALSE(taken.load());
  host->release(first);
  second.join();
  EXPECT_TRUE(taken.load());
  HostHandle none;
  EXPECT_FALSE(host->lockExclusive(dir / "MISSING", none));
}

// A file beside whose old file a node holds open (with delete sharing, which wine still
// refuses to move over) is settled to go in place before anything is put in place: its
// room is made in the old file then, the old text untouched; put in place, the node reads
// the new text through its handle; discarded, the old file is as it was, nothing beside.
TEST(WindowsHostFiles, AFileANodeHoldsIsSettledInPlaceAndCutBackWhenDiscarded) {
  for (const bool put : {true, false}) {
    SCOPED_TRACE(put ? "put in place" : "discarded");
    ScratchDir dir;
    const std::string old = dir / "BLT5C";
    writeFile(old, "old one");
    auto host = makeHostFiles();
    std::string beside;
    const HostHandle file = host->openReplacement(old, beside, kHere);
    ASSERT_FALSE(beside.empty());
    host->write(file, "the new text, longer", kHere);
    host->close(file, kHere);
    const OtherHandle node(old, GENERIC_READ,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE);
    host->settlePlace(beside, old, kHere);
    const std::string grown = ranklist::testing::readFile(old);
    EXPECT_EQ(grown.substr(0, 7), "old one");
    EXPECT_EQ(grown.size(), 20u);
    if (put) {
      host->putInPlace(beside, old, kHere);
      EXPECT_EQ(ranklist::testing::readFile(old), "the new text, longer");
      char bytes[32];
      DWORD got = 0;
      EXPECT_TRUE(::ReadFile(node.get(), bytes, sizeof bytes, &got, nullptr));
      EXPECT_EQ(std::string(bytes, got), "the new text, longer");
    } else {
      host->discard(beside);
      EXPECT_EQ(ranklist::testing::readFile(old), "old one");
    }
    EXPECT_FALSE(std::filesystem::exists(beside));
  }
}

// The wait for a lock that another holder keeps is bounded: past it, "Permission denied",
// and no lock is held.
TEST(WindowsHostFiles, ALockHeldPastTheBoundIsPermissionDenied) {
  ScratchDir dir;
  writeFile(dir / "RANKLIST.CFG", "Board\r\n");
  auto host = makeWindowsFiles(std::chrono::milliseconds(400));
  HostHandle first;
  ASSERT_TRUE(host->lockExclusive(dir / "RANKLIST.CFG", first));
  const ULONGLONG start = ::GetTickCount64();
  HostHandle second;
  try {
    host->lockExclusive(dir / "RANKLIST.CFG", second);
    ADD_FAILURE() << "a second lock was taken";
  } catch (const RunFailure& failure) {
    EXPECT_EQ(failure.code(), FailureCode::kPermissionDenied);
  }
  EXPECT_GE(::GetTickCount64() - start, 390u);
  host->release(first);
  EXPECT_TRUE(host->lockExclusive(dir / "RANKLIST.CFG", second));
  host->release(second);
}

// A drive letter names that drive, whatever drive the current folder is on.
TEST(WindowsHostFiles, ADriveLetterNamesThatDrive) {
  const std::string folder = "C:/RL" + std::to_string(::GetCurrentProcessId() % 100000);
  std::filesystem::create_directories(folder);
  writeFile(folder + "/users.dat", "u");
  auto host = makeHostFiles();
  const std::string elsewhere = host->absoluteDirectory("Z:/");
  const std::string written = "c:" + folder.substr(2) + "\\USERS.DAT";
  const ResolvedFile found = resolveHostPath(*host, written, elsewhere, kHere);
  EXPECT_EQ(found.path, folder + "/users.dat");
  EXPECT_TRUE(found.exists);
  EXPECT_EQ(host->startDirectory('D', true, elsewhere), "D:/");
  EXPECT_EQ(host->startDirectory('Z', false, "z:/BBS"), "z:/BBS");
  EXPECT_EQ(host->startDirectory(0, false, "Z:/BBS"), "Z:/BBS");
  std::filesystem::remove_all(folder);
}

TEST(WindowsHostFiles, TheCurrentFolderIsAbsoluteWithSlashes) {
  ScratchDir dir;
  auto host = makeHostFiles();
  const std::string absolute = host->absoluteDirectory(dir.path());
  ASSERT_GE(absolute.size(), 3u);
  EXPECT_EQ(absolute[1], ':');
  EXPECT_EQ(absolute[2], '/');
  EXPECT_EQ(absolute.find('\\'), std::string::npos);
  EXPECT_EQ(host->absoluteDirectory("C:\\"), "C:/");
}

}  // namespace
}  // namespace ranklist::platform
