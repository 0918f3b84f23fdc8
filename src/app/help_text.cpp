/*
 * Builds the two texts that can answer a run by themselves and picks one of them from the
 * arguments. The scan goes from left to right and stops at the first request, so its result is a
 * view of one whole text or nothing. Each text is put together when first asked for and then kept
 * in a function's static string, so a caller can hold the view without owning the bytes.
 */
#include "app/help_text.h"

#include <string>

#include "runtime/host_docs.h"
#include "runtime/version.h"

namespace ranklist::app {
namespace {

// Ended by the host's pointer to more (hostDocs().manual).
constexpr std::string_view kHelpBody =
    "usage: ranklist [-C DIR] [--html FILE] [--html-fragment FILE] [--json FILE]\n"
    "                [--history FILE [--period DAYS [--period-bulletin PATH]]]\n"
    "       ranklist --help | --version\n"
    "Writes the Top User Bulletin of a bulletin-board system: the fifteen leading\n"
    "callers, uploaders and downloaders of the board's user file.\n"
    "\n"
    "Run it with no arguments in the folder that holds RANKLIST.CFG, four lines,\n"
    "each ended by CR LF:\n"
    "  1  the board's title                   The Demo Board\n"
    "  2  a name to keep out of the rankings  Sysop\n"
    "  3  path of the plain bulletin          BLT5   (the colour one is BLT5C)\n"
    "  4  path of the user file               BBS\\USERS.DAT\n"
    "It writes its work file USERTEMP.PRN there, sorts it three times with QSORT\n"
    "(found on PATH, else beside ranklist), writes both bulletins and shows the\n"
    "bulletin. Exit status 0 after a complete run, 2 after a usage error, else the\n"
    "code of its one-line failure report, which a line on standard error explains.\n"
    "\n"
    "  -C DIR          enter the folder DIR first, for a scheduler without a shell\n"
    "  --html FILE     write the bulletin as a web page too (a host path)\n"
    "  --html-fragment FILE  write the page's bulletin alone, for a site's own page\n"
    "  --json FILE     write the rankings as JSON too (a host path)\n"
    "  --history FILE  keep nightly snapshots in FILE (a host path), so the page\n"
    "                  and the JSON show each entry's movement and gain\n"
    "  --period DAYS   with --history: rank the greatest gains of the last DAYS\n"
    "                  days (1 to 760) in the page and the JSON too\n"
    "  --period-bulletin PATH  with --period: write those gains as a plain and a\n"
    "                  colour bulletin too (PATH as line 3, the colour one PATHC)\n"
    "  -h, --help, /?  show this help and stop\n"
    "  --version       show the version and licence and stop\n"
    "Any other argument is ignored. More: ";

const std::string& ownHelpText() {
  // The body stops after "More: " without a line end, so the manual's pointer completes that line
  // and the "\n" ends it. The string has to be static because a reference to it is returned.
  static const std::string text = std::string(kHelpBody) + std::string(hostDocs().manual) + "\n";
  return text;
}

const std::string& ownVersionText() {
  static const std::string text = ranklist::versionText(kReleaseName);
  return text;
}

}  // namespace

// The scan does not know which options take a value: in "--html --help" the second word counts as
// a request here, although parseOptions would take it as the file name.
std::optional<std::string_view> requestedText(std::span<const std::string_view> args) {
  for (const std::string_view arg : args) {
    // Only a whole argument in this exact case matches, so "--HELP" or "--help=all" is passed
    // over.
    if (arg == "--help" || arg == "-h" || arg == "/?") return ownHelpText();
    if (arg == "--version") return ownVersionText();
  }
  return std::nullopt;
}

}  // namespace ranklist::app
