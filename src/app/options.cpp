/*
 * Turns the arguments into an Options in one pass from left to right, then checks the options that
 * depend on one another. Errors are not thrown: the first one found fills usageError, and inside
 * the pass it also ends the parse, so the other fields may be partly filled and a caller has to
 * look at usageError first. folderError gives the same form of line to a failure met later, when a
 * folder is entered.
 */
#include "app/options.h"

#include <charconv>

#include "app/diagnosis.h"
#include "history/night_history.h"

namespace ranklist::app {

namespace {

std::string usageError(std::string_view what) {
  return "ranklist: " + std::string(what) + "; " + std::string(kUsageLine) + "\n";
}

// DAYS of --period: a whole number from 1 to the longest period, digits only.
std::optional<int> periodOf(std::string_view text) {
  int days = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), days);
  // The empty test has to come before text[0] is read. The end test catches trailing text: "30x"
  // parses as 30 but leaves end at the x. A number too large for an int arrives as an error code.
  if (text.empty() || text[0] == '-' || text[0] == '+' || error != std::errc() ||
      end != text.data() + text.size() || days < 1 || days > history::kLongestPeriod) {
    return std::nullopt;
  }
  return days;
}

}  // namespace

Options parseOptions(std::span<const std::string_view> args) {
  Options options;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    const bool folder = arg == "-C";
    const bool period = arg == "--period";
    if (!folder && !period && arg != "--html" && arg != "--html-fragment" && arg != "--json" &&
        arg != "--history" && arg != "--period-bulletin") {
      continue;  // not ours: ignored
    }
    if (i + 1 == args.size()) {
      options.usageError = usageError(std::string(arg) + (folder   ? " needs a folder"
                                                          : period ? " needs a number of days"
                                                                   : " needs a file name"));
      return options;
    }
    // Stepping i here consumes the value, so it is not looked at as an option: "--html --json x"
    // sets htmlPath to "--json" and then ignores x.
    const std::string value(args[++i]);
    if (folder) {
      options.folders.push_back(value);
    } else if (period) {
      options.periodDays = periodOf(value);
      if (!options.periodDays) {
        options.usageError =
            usageError("--period " + visibleText(value) + ": DAYS is a whole number from 1 to " +
                       std::to_string(history::kLongestPeriod));
        return options;
      }
    } else if (arg == "--html") {
      options.htmlPath = value;
    } else if (arg == "--history") {
      options.historyPath = value;
    } else if (arg == "--period-bulletin") {
      options.periodBulletinPath = value;
    } else if (arg == "--html-fragment") {
      options.fragmentPath = value;
    } else {
      // Only --json can get here, because the test at the top of the loop skips unknown arguments.
      // A new option needs a place in that test and a branch of its own.
      options.jsonPath = value;
    }
  }
  // Checked after the loop because the options may come in any order: "--period 7 --history F" is
  // valid. Together the two tests make --period-bulletin depend on --history as well.
  if (options.periodDays && !options.historyPath) {
    options.usageError = usageError("--period needs --history FILE, which holds the past");
  } else if (options.periodBulletinPath && !options.periodDays) {
    options.usageError = usageError("--period-bulletin needs --period DAYS");
  }
  return options;
}

std::string folderError(std::string_view folder, std::string_view reason) {
  return usageError("-C " + visibleText(folder) +
                    ": cannot enter the folder: " + visibleText(reason));
}

}  // namespace ranklist::app
