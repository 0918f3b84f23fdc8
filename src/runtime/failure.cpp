/*
 * Turns a failure's code and location into the text a stopped run reports. The message table
 * serves both the full report and RunFailure::what(), so the two word a failure alike.
 */
#include "runtime/failure.h"

#include <cstdio>

namespace ranklist {

// The views point at string literals, so they stay valid for the whole run and end in a null byte,
// which what() depends on.
std::string_view messageText(FailureCode code) {
  switch (code) {
    case FailureCode::kIllegalFunctionCall: return "Illegal function call";
    case FailureCode::kOutOfMemory: return "Out of memory";
    case FailureCode::kOutOfStringSpace: return "Out of string space";
    case FailureCode::kDeviceTimeout: return "Device timeout";
    case FailureCode::kDeviceFault: return "Device fault";
    case FailureCode::kOutOfPaper: return "Out of paper";
    case FailureCode::kBadFileNameOrNumber: return "Bad file name or number";
    case FailureCode::kFileNotFound: return "File not found";
    case FailureCode::kFileAlreadyOpen: return "File already open";
    case FailureCode::kDeviceIoError: return "Device I/O error";
    case FailureCode::kDiskFull: return "Disk full";
    case FailureCode::kInputPastEndOfFile: return "Input past end of file";
    case FailureCode::kBadFileName: return "Bad file name";
    case FailureCode::kTooManyFiles: return "Too many files";
    case FailureCode::kDeviceUnavailable: return "Device unavailable";
    case FailureCode::kPermissionDenied: return "Permission denied";
    case FailureCode::kDiskNotReady: return "Disk not ready";
    case FailureCode::kDiskMediaError: return "Disk-media error";
    case FailureCode::kAdvancedFeatureUnavailable: return "Advanced feature unavailable";
    case FailureCode::kPathFileAccessError: return "Path/File access error";
    case FailureCode::kPathNotFound: return "Path not found";
  }
  // Reached only by a value that matches none of the cases above.
  return "Unprintable error";
}

std::string formatLocation(Location location) {
  // Four hex digits, a colon, four more and the closing null fill the ten bytes exactly: step 0x12
  // and operation 3 give "0012:0003".
  char text[10];
  std::snprintf(text, sizeof text, "%04X:%04X", static_cast<unsigned>(location.step),
                static_cast<unsigned>(location.operation));
  return text;
}

// The leading line end puts the report on a fresh line even when the run stopped in the middle of
// one.
std::string formatReport(FailureCode code, Location location) {
  std::string report = "\r\n";
  report += messageText(code);
  report += " in module ";
  report += kModuleName;
  report += " at address ";
  report += formatLocation(location);
  report += "\r\n";
  return report;
}

// Handing out data() as a C string works only while each message is a whole literal, not a cut
// view.
const char* RunFailure::what() const noexcept { return messageText(code_).data(); }

}  // namespace ranklist
