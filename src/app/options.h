#pragma once
// The command line of a run:
// ranklist [-C DIR] [--html FILE] [--html-fragment FILE] [--json FILE]
//          [--history FILE [--period DAYS [--period-bulletin PATH]]].
//
// An argument the program does not know is ignored, as it always was (a board's event
// runner may pass its own). A known option takes the next argument as its value, whatever
// it is; one given last, without a value, is a usage error. Repeated -C folders are
// entered in turn (a relative one from the folder before it); of a repeated --html,
// --html-fragment or --json the last counts. --period needs --history, and DAYS is a whole
// number from 1 to 760; anything else is a usage error. --period-bulletin needs --period.
// The --help and --version requests are found first (app/help_text.h) and need no options.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ranklist::app {

inline constexpr std::string_view kUsageLine =
    "usage: ranklist [-C DIR] [--html FILE] [--html-fragment FILE] [--json FILE] "
    "[--history FILE [--period DAYS [--period-bulletin PATH]]]";

struct Options {
  std::vector<std::string> folders;               // -C, in order: host paths
  std::optional<std::string> htmlPath;            // --html: a host path
  std::optional<std::string> fragmentPath;        // --html-fragment: a host path
  std::optional<std::string> jsonPath;            // --json: a host path
  std::optional<std::string> historyPath;         // --history: a host path
  std::optional<int> periodDays;                  // --period: 1 to 760
  std::optional<std::string> periodBulletinPath;  // --period-bulletin: the path form
  // A usage error's whole line for standard error (ended by LF); empty when there is none.
  std::string usageError;
};

Options parseOptions(std::span<const std::string_view> args);

// The usage error for a -C folder that cannot be entered, with the host's reason.
std::string folderError(std::string_view folder, std::string_view reason);

}  // namespace ranklist::app
