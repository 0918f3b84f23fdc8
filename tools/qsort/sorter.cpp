// QSORT: sorts the lines of a file in place on fixed-column keys. See command_line.h for
// the arguments, line_table.h for what a line is and sort_core.h for the order.

#include "sorter.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <new>
#include <span>
#include <string>
#include <string_view>
#include <thread>

#include "command_line.h"
#include "exit_status.h"
#include "file_io.h"
#include "host.h"
#include "line_table.h"
#include "runtime/version.h"
#include "sort_core.h"
#include "sorted_output.h"

namespace ranklist::qsort {
namespace {

// More threads than this gain nothing on the sizes a board produces.
constexpr unsigned kMaxThreads = 8;

void report(const std::string& text) { std::fprintf(stderr, "QSORT: %s\n", text.c_str()); }

unsigned threadCount() { return std::clamp(usableProcessors(), 1u, kMaxThreads); }

// Reads, sorts and replaces the file; throws IoError or std::exception on failure.
void sortFile(const CommandLine& command) {
  const std::string target = findFile(command.file);
  const unsigned threads = threadCount();
  const FileContents contents = readWholeFile(target, threads);
  const std::string_view data(contents.bytes.get(), contents.size);
  // Made before the sort, so that the host can make room for the new version meanwhile.
  ReplacementFile out(target, contents.kept);
  out.reserve(contents.size, threads);
  const LineTable lines = splitLines(data, threads);
  if (lines.count() > kMaxLines) throw IoError{"too many lines to sort"};
  const BigVector<std::uint32_t> order = sortLines(data, lines, command.keys, threads);
  const SortedLayout layout(data, lines, order, threads);
  out.writeSorted(layout, threads);
  out.commit();
}

constexpr char kHelp[] =
    "usage: QSORT FILE /[+|-]S:L [/[+|-]S:L ...]\n"
    "Sorts the lines of FILE in place on columns S to S+L-1 (counted from 1),\n"
    "'-' greatest first, '+' or no sign smallest first; later keys break ties.\n"
    "Stable, by bytes; FILE is replaced only once the new order is complete.\n"
    "  QSORT -h, --help, /?  show this help and stop\n"
    "  QSORT --version       show the version and licence and stop\n"
    "Exit status 0 on success, 1 for a file error, 2 for bad arguments.\n";

// The text a lone --help, -h, /? or --version asks for, else empty. With other arguments
// beside them these are taken as a file name as before, so a file of that name can be sorted.
std::string requestedText(std::span<const std::string_view> args) {
  if (args.size() != 1) return {};
  if (args[0] == "--help" || args[0] == "-h" || args[0] == "/?") return kHelp;
  if (args[0] == "--version") return versionText("QSORT (" + std::string(kReleaseName) + ")");
  return {};
}

}  // namespace

int runSorter(std::span<const std::string_view> args) {
  if (const std::string text = requestedText(args); !text.empty()) {
    return std::fputs(text.c_str(), stdout) >= 0 && std::fflush(stdout) == 0 ? kExitSuccess
                                                                             : kExitFileError;
  }
  const CommandLine command = parseCommandLine(args);
  if (!command.error.empty()) {
    report(command.error + "; " + std::string(kUsage));
    return kExitUsage;
  }
  try {
    sortFile(command);
  } catch (const IoError& error) {
    report(command.file + ": " + error.message);
    return kExitFileError;
  } catch (const std::bad_alloc&) {
    report(command.file + ": not enough memory to sort it");
    return kExitFileError;
  } catch (const std::exception& error) {
    report(command.file + ": " + error.what());
    return kExitFileError;
  }
  return kExitSuccess;
}

}  // namespace ranklist::qsort
