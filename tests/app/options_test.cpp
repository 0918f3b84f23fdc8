/*
 * Feeds argument lists to parseOptions and compares the resulting fields and the exact usage
 * message. An empty usageError stands for an accepted command line; the paths and the period are
 * tested as optional values, absent until their option is given. The cases go from ignored
 * arguments through values taken literally to the rules that tie --period to --history and
 * --period-bulletin to --period. folderError is checked last, apart from parsing.
 */
#include "app/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ranklist::app {
namespace {

Options parse(const std::vector<std::string_view>& args) { return parseOptions(args); }

TEST(Options, NoArgumentsAndUnknownOnesChangeNothing) {
  // The first element spells out its type because the loop deduces the list's type from it; the
  // bare braces after it cannot supply one.
  for (const std::vector<std::string_view>& args : {std::vector<std::string_view>{},
                                                    {"/N1"},
                                                    {"--verbose", "-?", "x"},
                                                    {"-c", "DIR"},
                                                    {"--html=page.html"},
                                                    {"-CDIR"}}) {
    const Options options = parse(args);
    EXPECT_TRUE(options.folders.empty());
    EXPECT_FALSE(options.htmlPath);
    EXPECT_FALSE(options.jsonPath);
    EXPECT_EQ(options.usageError, "");
  }
}

TEST(Options, EachOptionTakesTheNextArgumentWhateverItIs) {
  // Read left to right, /N1 is skipped, --json consumes the second -C and --html-fragment consumes
  // --html, so two -C remain as options.
  const Options options = parse({"/N1", "-C", "/srv/bbs", "--json", "-C", "--html", "out/top.html",
                                 "--html-fragment", "--html", "-C", "node2"});
  EXPECT_EQ(options.folders, (std::vector<std::string>{"/srv/bbs", "node2"}));
  EXPECT_EQ(options.jsonPath, "-C");
  EXPECT_EQ(options.htmlPath, "out/top.html");
  EXPECT_EQ(options.fragmentPath, "--html");
  EXPECT_EQ(options.usageError, "");
  // A repeated path option keeps its last value, while folders add up in order. An empty argument
  // still counts as a value.
  const Options last = parse({"--html", "a", "--html", "b", "--json", "", "-C", ""});
  EXPECT_EQ(last.htmlPath, "b");
  EXPECT_EQ(last.jsonPath, "");
  EXPECT_EQ(last.folders, (std::vector<std::string>{""}));
}

TEST(Options, AnOptionWithoutItsValueIsAUsageError) {
  const std::string usage =
      "; usage: ranklist [-C DIR] [--html FILE] [--html-fragment FILE] [--json FILE] "
      "[--history FILE [--period DAYS [--period-bulletin PATH]]]\n";
  // Each option stands last in its list, so no argument is left for it to take.
  const std::vector<std::pair<std::vector<std::string_view>, std::string>> cases = {
      {{"-C"}, "ranklist: -C needs a folder" + usage},
      {{"/N1", "--html"}, "ranklist: --html needs a file name" + usage},
      {{"-C", "/srv/bbs", "--json"}, "ranklist: --json needs a file name" + usage},
      {{"--html-fragment"}, "ranklist: --html-fragment needs a file name" + usage},
  };
  for (const auto& [args, want] : cases) EXPECT_EQ(parse(args).usageError, want);
}

TEST(Options, HistoryAndAPeriodOfOneTo760Days) {
  const Options options = parse({"--history", "/srv/bbs/HISTORY", "--period", "7"});
  EXPECT_EQ(options.historyPath, "/srv/bbs/HISTORY");
  EXPECT_EQ(options.periodDays, 7);
  EXPECT_EQ(options.usageError, "");
  EXPECT_EQ(parse({"--period", "760", "--history", "h"}).periodDays, 760);
  EXPECT_EQ(parse({"--history", "h", "--period", "1"}).periodDays, 1);
  EXPECT_FALSE(parse({"--history", "h"}).periodDays);
  const std::string usage =
      "; usage: ranklist [-C DIR] [--html FILE] [--html-fragment FILE] [--json FILE] "
      "[--history FILE [--period DAYS [--period-bulletin PATH]]]\n";
  // 0 and 761 lie just outside the range, and 99999999999 is too large for a 32-bit int. Signs,
  // blanks and trailing letters are refused, not skipped.
  for (const std::string_view days : {"0", "761", "-7", "+7", "7d", "", "99999999999", " 7"}) {
    EXPECT_EQ(parse({"--history", "h", "--period", days}).usageError,
              "ranklist: --period " + std::string(days) + ": DAYS is a whole number from 1 to 760" +
                  usage)
        << days;
  }
  EXPECT_EQ(parse({"--period", "7"}).usageError,
            "ranklist: --period needs --history FILE, which holds the past" + usage);
  EXPECT_EQ(
      parse({"--history", "h", "--period", "7", "--period-bulletin", "BLT7"}).periodBulletinPath,
      "BLT7");
  // --history alone is not enough here: the bulletin path depends on the period.
  EXPECT_EQ(parse({"--history", "h", "--period-bulletin", "BLT7"}).usageError,
            "ranklist: --period-bulletin needs --period DAYS" + usage);
  EXPECT_EQ(parse({"--history"}).usageError, "ranklist: --history needs a file name" + usage);
  EXPECT_EQ(parse({"--history", "h", "--period"}).usageError,
            "ranklist: --period needs a number of days" + usage);
}

TEST(Options, AFolderThatCannotBeEnteredNamesItAndTheReason) {
  // The escape byte comes out as ? while the printable [2J after it stays, so the name no longer
  // forms a terminal control sequence.
  EXPECT_EQ(folderError("/srv/bb\x1b[2Js", "No such file or directory"),
            "ranklist: -C /srv/bb?[2Js: cannot enter the folder: No such file or directory; "
            "usage: ranklist [-C DIR] [--html FILE] [--html-fragment FILE] [--json FILE] "
            "[--history FILE [--period DAYS [--period-bulletin PATH]]]\n");
}

}  // namespace
}  // namespace ranklist::app
