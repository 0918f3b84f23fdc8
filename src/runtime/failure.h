#pragma once
// Failure codes, their message texts and the one failure type of the program.
//
// Every failing file, device, command or text operation throws a RunFailure.
// Nothing in the logic catches it: main() hands it to the failure stop, which
// prints "<message> in module RANKLIST at address SSSS:OOOO" and ends the run.

#include <cstdint>
#include <exception>
#include <string>
#include <string_view>

namespace ranklist {

// The failure codes the program can raise (the numbers are part of the
// report's meaning and of the exit status, so they never change).
enum class FailureCode : std::uint16_t {
  kIllegalFunctionCall = 5,
  kOutOfMemory = 7,
  kOutOfStringSpace = 14,
  kDeviceTimeout = 24,
  kDeviceFault = 25,
  kOutOfPaper = 27,
  kBadFileNameOrNumber = 52,
  kFileNotFound = 53,
  kFileAlreadyOpen = 55,
  kDeviceIoError = 57,
  kDiskFull = 61,
  kInputPastEndOfFile = 62,
  kBadFileName = 64,
  kTooManyFiles = 67,
  kDeviceUnavailable = 68,
  kPermissionDenied = 70,
  kDiskNotReady = 71,
  kDiskMediaError = 72,
  kAdvancedFeatureUnavailable = 73,
  kPathFileAccessError = 75,
  kPathNotFound = 76,
};

// Where a failure happened: the run step and the operation within it. Printed
// as two groups of four upper-case hex digits ("0002:0001"); the README lists
// what each location means. See runtime/locations.h.
struct Location {
  std::uint16_t step = 0;
  std::uint16_t operation = 0;
  friend bool operator==(const Location&, const Location&) = default;
};

// The message text of a code, exactly as printed; "Unprintable error" for a
// code without one.
std::string_view messageText(FailureCode code);

// "SSSS:OOOO".
std::string formatLocation(Location location);

// The whole report: CR LF, "<message> in module RANKLIST at address SSSS:OOOO", CR LF.
std::string formatReport(FailureCode code, Location location);

class RunFailure : public std::exception {
 public:
  RunFailure(FailureCode code, Location location) : code_(code), location_(location) {}
  FailureCode code() const { return code_; }
  Location location() const { return location_; }
  const char* what() const noexcept override;

 private:
  FailureCode code_;
  Location location_;
};

// The module name printed in every report.
inline constexpr std::string_view kModuleName = "RANKLIST";

}  // namespace ranklist
