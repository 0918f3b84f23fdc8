/*
 * Checks what a failed run prints, returns and leaves on disk. The tests open and write files
 * through a TestRun's file table, call failStop with a failure, and then compare the output, the
 * status and the folder. Files are read back only after the call, because closing them is what
 * writes their buffers out. FakeStopOutput gathers reports, the pause and standard error in one
 * string, so the order of the parts is checked along with their text.
 */
#include "app/failure_stop.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "runtime/locations.h"
#include "test_support.h"

namespace ranklist::app {
namespace {

using ranklist::testing::FakeStopOutput;
using ranklist::testing::readFile;
using ranklist::testing::TestRun;
using ranklist::testing::writeFile;

// An address is two groups of four upper-case hexadecimal digits padded with zeros: 0x00EF prints
// as 00EF, and the 0034 of the pass 3 read is 52 in decimal.
TEST(FailureReport, MessagesAndLocations) {
  EXPECT_EQ(formatReport(FailureCode::kFileNotFound, loc::kConfigOpen),
            "\r\nFile not found in module RANKLIST at address 0002:0001\r\n");
  EXPECT_EQ(formatReport(FailureCode::kInputPastEndOfFile, loc::rankPass(3, loc::kPassReadLine)),
            "\r\nInput past end of file in module RANKLIST at address 0005:0034\r\n");
  EXPECT_EQ(formatLocation(Location{0xABCD, 0x00EF}), "ABCD:00EF");
  // A code without a text of its own still gets a message, so a report can always be printed.
  EXPECT_EQ(messageText(static_cast<FailureCode>(99)), "Unprintable error");
  // "File not found" and "Input past end of file" are missing here because the two reports above
  // already cover them.
  const std::vector<std::pair<FailureCode, std::string_view>> texts = {
      {FailureCode::kIllegalFunctionCall, "Illegal function call"},
      {FailureCode::kOutOfMemory, "Out of memory"},
      {FailureCode::kOutOfStringSpace, "Out of string space"},
      {FailureCode::kDeviceTimeout, "Device timeout"},
      {FailureCode::kDeviceFault, "Device fault"},
      {FailureCode::kOutOfPaper, "Out of paper"},
      {FailureCode::kBadFileNameOrNumber, "Bad file name or number"},
      {FailureCode::kFileAlreadyOpen, "File already open"},
      {FailureCode::kDeviceIoError, "Device I/O error"},
      {FailureCode::kDiskFull, "Disk full"},
      {FailureCode::kBadFileName, "Bad file name"},
      {FailureCode::kTooManyFiles, "Too many files"},
      {FailureCode::kDeviceUnavailable, "Device unavailable"},
      {FailureCode::kPermissionDenied, "Permission denied"},
      {FailureCode::kDiskNotReady, "Disk not ready"},
      {FailureCode::kDiskMediaError, "Disk-media error"},
      {FailureCode::kAdvancedFeatureUnavailable, "Advanced feature unavailable"},
      {FailureCode::kPathFileAccessError, "Path/File access error"},
      {FailureCode::kPathNotFound, "Path not found"},
  };
  for (const auto& [code, text] : texts) EXPECT_EQ(messageText(code), text);
}

TEST(FailStop, ReportsClosesWritesBuffersOutAndReturnsTheCode) {
  TestRun t;
  t.files.openOutput(1, "PLAIN", Location{});
  t.files.openOutput(2, "COLOUR", Location{});
  t.files.write(1, "kept\r\n", Location{});
  FakeStopOutput output;
  int status =
      failStop(RunFailure(FailureCode::kDiskFull, Location{4, 6}), t.files, t.screen, output);
  // The status is the failure's own number, 61 for a full disk.
  EXPECT_EQ(status, 61);
  EXPECT_EQ(output.written, "\r\nDisk full in module RANKLIST at address 0004:0006\r\n");
  EXPECT_EQ(readFile(t.path("PLAIN")), "kept\r\n");
  EXPECT_EQ(readFile(t.path("COLOUR")), "");
  EXPECT_FALSE(t.files.isOpen(1));
  EXPECT_FALSE(t.files.isOpen(2));
  // The screen must be finished once, not again for each file closed.
  EXPECT_EQ(t.sink.finishes, 1);
}

// Bulletins being replaced whole are written out and removed, never put in place.
TEST(FailStop, PutsNothingInPlace) {
  TestRun t;
  // BLT5 has an old version and BLT5C has none, so the test covers both outcomes: the old one
  // stays as it was, and the new one never appears.
  writeFile(t.path("BLT5"), "old plain");
  t.files.openOutput(1, "BLT5", Location{}, platform::Replace::kWhole);
  t.files.openOutput(2, "BLT5C", Location{}, platform::Replace::kWhole);
  t.files.write(1, "new plain", Location{});
  t.files.write(2, "new colour", Location{});
  FakeStopOutput output;
  failStop(RunFailure(FailureCode::kOutOfStringSpace, Location{6, 7}), t.files, t.screen, output);
  EXPECT_EQ(output.written, "\r\nOut of string space in module RANKLIST at address 0006:0007\r\n");
  EXPECT_EQ(readFile(t.path("BLT5")), "old plain");
  EXPECT_FALSE(std::filesystem::exists(t.path("BLT5C")));
  // Counts the folder's entries. Only BLT5 may remain, which also rules out a temporary file left
  // under another name.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(t.dir.path()), {}), 1);
}

// The other tests use the default output, which is not interactive, and so expect neither the
// closing line nor the pause.
TEST(FailStop, ClosingLineOnlyWhenInteractive) {
  TestRun t;
  FakeStopOutput output(/*isInteractive=*/true);
  EXPECT_EQ(
      failStop(RunFailure(FailureCode::kFileNotFound, loc::kConfigOpen), t.files, t.screen, output),
      53);
  EXPECT_EQ(output.written,
            "\r\nFile not found in module RANKLIST at address 0002:0001\r\n"
            "\r\nHit any key to return to system<pause>\r\n");
}

// The diagnosis follows every report line and the closing line, so that the failure screen
// is the report, a blank row and the closing line, with the diagnosis on the rows below.
TEST(FailStop, TheDiagnosisAfterTheReportsAndTheClosingLine) {
  SKIP_WITHOUT_POSIX("/dev/full");
  TestRun t;
  // /dev/full can be opened, but writing to it fails for want of space. The link gives it a name
  // in the test's folder.
  std::filesystem::create_symlink("/dev/full", t.path("FULL"));
  t.files.openOutput(1, "FULL", Location{});
  // This write only reaches the buffer. The device refuses it when failStop closes the file, which
  // brings the second report, with the address 0000:0001 instead of the failure's own.
  t.files.write(1, "lost", Location{});
  FakeStopOutput output(/*isInteractive=*/true);
  failStop(RunFailure(FailureCode::kPathNotFound, loc::kBulletinOpenColour), t.files, t.screen,
           output, "ranklist: why\n");
  EXPECT_EQ(output.written,
            "\r\nPath not found in module RANKLIST at address 0006:0005\r\n"
            "\r\nDisk full in module RANKLIST at address 0000:0001\r\n"
            "\r\nHit any key to return to system<pause>\r\n"
            "<stderr>ranklist: why\n");
}

TEST(FailStop, AFailingCloseIsReportedAndTheRestStillClose) {
  SKIP_WITHOUT_POSIX("/dev/full");
  TestRun t;
  std::filesystem::create_symlink("/dev/full", t.path("FULL"));
  t.files.openOutput(1, "FULL", Location{});
  t.files.write(1, "lost", Location{});
  // Opened after the failing file, so that giving up at the first failed close would leave it open
  // with its text unwritten.
  t.files.openOutput(2, "OTHER", Location{});
  t.files.write(2, "kept", Location{});
  FakeStopOutput output;
  // The status is the first report's code, not the failing close's.
  EXPECT_EQ(failStop(RunFailure(FailureCode::kPathNotFound, loc::kBulletinOpenColour), t.files,
                     t.screen, output),
            76);
  // Both failures are reported, the original one first. Its code is 76, while the disk full of the
  // close would have given 61.
  EXPECT_EQ(output.written,
            "\r\nPath not found in module RANKLIST at address 0006:0005\r\n"
            "\r\nDisk full in module RANKLIST at address 0000:0001\r\n");
  EXPECT_EQ(readFile(t.path("OTHER")), "kept");
  EXPECT_FALSE(t.files.isOpen(2));
}

}  // namespace
}  // namespace ranklist::app
