// The device names of Windows: which names the host takes for a device, and that no open of a
// run reaches one (each is "Bad file name" and makes nothing).

#include "platform/windows/reserved_names.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/host_files.h"
#include "test_support.h"

namespace ranklist::platform {
namespace {

using ranklist::testing::ScratchDir;

constexpr Location kHere{6, 0x04};

TEST(WindowsReservedNames, DeviceNamesInEveryShapeWindowsReadsThemIn) {
  const std::vector<std::wstring> devices = {
      L"CON",   L"PRN",    L"AUX",     L"NUL",      L"nul",     L"Nul.tx",  L"nul.txt",
      L"COM1",  L"com9",   L"LPT1",    L"lpt9.dat", L"PRN.",    L"PRN..",   L"AUX ",
      L"CON .", L"NUL .TX", L"con.a.b", L"COM\u00B9", L"LPT\u00B2", L"COM\u00B3.X", L"NUL:",
      L"NUL:stream"};
  for (const std::wstring& name : devices) {
    EXPECT_TRUE(isReservedDeviceName(name)) << std::filesystem::path(name).string();
  }
  const std::vector<std::wstring> files = {
      L"CONS",  L"PRN1",  L"NULL",  L"AUXX.TXT", L"COM",    L"COM0",   L"LPT0",  L"COM10",
      L"LPT",   L"XCON",  L"BLT5",  L"USERS.DAT", L".NUL",  L"CO N",   L"N UL",  L"COMA",
      L"LPT\u00B4", L"CONIN", L""};
  for (const std::wstring& name : files) {
    EXPECT_FALSE(isReservedDeviceName(name)) << std::filesystem::path(name).string();
  }
}

TEST(WindowsReservedNames, OnlyTheLastNameOfAPathCounts) {
  EXPECT_RUN_FAILURE(refuseReservedName(L"C:/BBS/nul.tx", kHere), FailureCode::kBadFileName);
  EXPECT_RUN_FAILURE(refuseReservedName(L"C:\\BBS\\PRN", kHere), FailureCode::kBadFileName);
  EXPECT_RUN_FAILURE(refuseReservedName(L"AUX", kHere), FailureCode::kBadFileName);
  EXPECT_TRUE(namesDevice(L"C:/BBS/Lpt1.dat"));
  refuseReservedName(L"C:/CON/BLT5", kHere);
  refuseReservedName(L"C:/BBS/BLT5", kHere);
}

// Every open a run makes, on a device's name: refused before the host is asked, nothing made
// beside it, and the folder left as it was. Nor is a device a file with an identity: two
// device names are never "the same file" before they are opened.
TEST(WindowsReservedNames, EveryOpenRefusesADevicesName) {
  ScratchDir dir;
  auto host = makeHostFiles();
  for (const std::string name : {"NUL", "nul.tx", "PRN", "CON.", "COM1", "LPT9.DAT", "AUX "}) {
    SCOPED_TRACE(name);
    const std::string path = dir / name;
    EXPECT_RUN_FAILURE(host->openForReading(path, kHere), FailureCode::kBadFileName);
    EXPECT_RUN_FAILURE(host->openForRecords(path, kHere), FailureCode::kBadFileName);
    EXPECT_RUN_FAILURE(host->openForWriting(path, Replace::kTruncate, kHere),
                       FailureCode::kBadFileName);
    EXPECT_RUN_FAILURE(host->openForWriting(path, Replace::kFresh, kHere),
                       FailureCode::kBadFileName);
    std::string beside = "unset";
    EXPECT_RUN_FAILURE(host->openReplacement(path, beside, kHere), FailureCode::kBadFileName);
    EXPECT_TRUE(beside.empty());
    const HostEntry device = host->entry(path);
    EXPECT_FALSE(device.named || device.exists || device.folder);
  }
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

}  // namespace
}  // namespace ranklist::platform
