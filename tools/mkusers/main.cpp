// mkusers: writes a synthetic user file of 128-byte records for demos, tests and benchmarks.
//
//   mkusers [--count N] [--seed S] FILE
//   mkusers --help | -h | /? | --version
//
// Exit status: 0 on success, 1 when FILE cannot be written, 2 for a usage error. Every error
// is one line on stderr.

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "output_file.h"
#include "runtime/version.h"
#include "user_generator.h"

namespace {

using ranklist::mkusers::kRecordSize;
using ranklist::mkusers::OutputFile;
using ranklist::mkusers::UserGenerator;

constexpr int kExitOk = 0;
constexpr int kExitIoError = 1;
constexpr int kExitUsage = 2;

constexpr std::uint64_t kDefaultCount = 500;
constexpr std::uint64_t kMaxCount = 50'000'000;
constexpr std::uint64_t kMaxDays = 3650;
constexpr std::size_t kRecordsPerWrite = 8192;  // 1 MiB per write

constexpr char kHelp[] =
    "usage: mkusers [--count N] [--seed S] [--days D] FILE\n"
    "Writes N synthetic 128-byte user records to FILE, replacing it.\n"
    "  --count N       number of records, 0 to 50000000 (default 500)\n"
    "  --seed S        generator seed, 0 to 18446744073709551615 (default 1);\n"
    "                  the same count and seed give the same bytes\n"
    "  --days D        the same board D days later, 0 to 3650 (default 0): each\n"
    "                  day about a third of the callers call again\n"
    "  -h, --help, /?  show this help and stop\n"
    "  --version       show the version and licence and stop\n";

struct Options {
  std::uint64_t count = kDefaultCount;
  std::uint64_t seed = ranklist::mkusers::kDefaultSeed;
  std::uint64_t days = 0;
  std::string file;
  std::string text;  // the help or version text asked for, if any
};

// The outcome of reading the arguments: options, or the text of a usage error.
struct ParsedArgs {
  Options options;
  std::string error;
};

// Decimal digits only: no sign, no blanks, nothing after the number.
std::optional<std::uint64_t> parseNumber(std::string_view text, std::uint64_t max) {
  std::uint64_t value = 0;
  const char* end = text.data() + text.size();
  const auto [stop, ec] = std::from_chars(text.data(), end, value);
  if (text.empty() || ec != std::errc() || stop != end || value > max) return std::nullopt;
  return value;
}

// Reads the arguments left to right; stops at a request for help or the version, or at the
// first error. "/?" asks for help wherever it stands before "--", like "--help".
ParsedArgs parseArgs(int argc, char** argv) {
  ParsedArgs parsed;
  Options& options = parsed.options;
  bool haveFile = false;
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (!optionsEnded && (arg == "--help" || arg == "-h" || arg == "/?" || arg == "--version")) {
      options.text =
          arg == "--version"
              ? ranklist::versionText("mkusers (" + std::string(ranklist::kReleaseName) + ")")
              : kHelp;
      return parsed;
    }
    if (optionsEnded || arg.size() < 2 || arg[0] != '-') {
      if (haveFile) return {options, "unexpected argument: " + std::string(arg)};
      options.file = arg;
      haveFile = true;
      continue;
    }
    if (arg == "--") {
      optionsEnded = true;
      continue;
    }
    const std::string_view name = arg.substr(0, arg.find('='));
    if (name != "--count" && name != "--seed" && name != "--days") {
      return {options, "unknown option: " + std::string(arg)};
    }
    std::string_view value;
    if (name.size() < arg.size()) {
      value = arg.substr(name.size() + 1);
    } else if (i + 1 < argc) {
      value = argv[++i];
    } else {
      return {options, std::string(name) + " needs a value"};
    }
    const bool isCount = name == "--count";
    const bool isDays = name == "--days";
    const std::uint64_t max = isCount ? kMaxCount : isDays ? kMaxDays : UINT64_MAX;
    const std::optional<std::uint64_t> number = parseNumber(value, max);
    if (!number) {
      return {options, std::string(name) + ": not a number from 0 to " + std::to_string(max) +
                           ": " + std::string(value)};
    }
    (isCount ? options.count : isDays ? options.days : options.seed) = *number;
  }
  if (!haveFile)
    parsed.error = "missing FILE (usage: mkusers [--count N] [--seed S] [--days D] FILE)";
  return parsed;
}

// Writes the records through one large buffer; returns 0, or the error number of the failure.
int writeRecords(OutputFile& file, const Options& options) {
  const UserGenerator generator(options.seed, static_cast<std::uint32_t>(options.days));
  std::vector<std::uint8_t> buffer(kRecordsPerWrite * kRecordSize);
  for (std::uint64_t done = 0; done < options.count;) {
    const std::uint64_t records = std::min<std::uint64_t>(options.count - done, kRecordsPerWrite);
    const std::size_t bytes = static_cast<std::size_t>(records) * kRecordSize;
    generator.fillRange(done, std::span(buffer.data(), bytes));
    if (const int error = file.write(buffer.data(), bytes)) return error;
    done += records;
  }
  return 0;
}

// Creates or replaces the file and fills it; returns the exit status.
int writeUserFile(const Options& options) {
  OutputFile file;
  int error = file.open(options.file);
  if (error == 0) {
    error = writeRecords(file, options);
    if (const int closeError = file.close(); error == 0) error = closeError;
  }
  if (error == 0) return kExitOk;
  std::fprintf(stderr, "mkusers: %s: %s\n", options.file.c_str(), std::strerror(error));
  return kExitIoError;
}

}  // namespace

int main(int argc, char** argv) {
  ranklist::mkusers::useBinaryStandardStreams();
  const ParsedArgs parsed = parseArgs(argc, argv);
  if (!parsed.error.empty()) {
    std::fprintf(stderr, "mkusers: %s\n", parsed.error.c_str());
    return kExitUsage;
  }
  if (!parsed.options.text.empty()) {
    std::fputs(parsed.options.text.c_str(), stdout);
    return std::fflush(stdout) == 0 ? kExitOk : kExitIoError;
  }
  return writeUserFile(parsed.options);
}
