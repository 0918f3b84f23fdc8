#include "app/options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace ranklist::app {
namespace {

Options parse(const std::vector<std::string_view>& args) { return parseOptions(args); }

TEST(Options, NoArgumentsAndUnknownOnesChangeNothing) {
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
  const Options options = parse({"/N1", "-C", "/srv/bbs", "--json", "-C", "--html", "out/top.html",
                                 "--html-fragment", "--html", "-C", "node2"});
  EXPECT_EQ(options.folders, (std::vector<std::string>{"/srv/bbs", "node2"}));
  EXPECT_EQ(options.jsonPath, "-C");
  EXPECT_EQ(options.htmlPath, "out/top.html");
  EXPECT_EQ(options.fragmentPath, "--html");
  EXPECT_EQ(options.usageError, "");
  const Options last = parse({"--html", "a", "--html", "b", "--json", "", "-C", ""});
  EXPECT_EQ(last.htmlPath, "b");
  EXPECT_EQ(last.jsonPath, "");
  EXPECT_EQ(last.folders, (std::vector<std::string>{""}));
}

TEST(Options, AnOptionWithoutItsValueIsAUsageError) {
  const std::string usage =
      "; usage: ranklist [-C DIR] [--html FILE] [--html-fragment FILE] [--json FILE]\n";
  const std::vector<std::pair<std::vector<std::string_view>, std::string>> cases = {
      {{"-C"}, "ranklist: -C needs a folder" + usage},
      {{"/N1", "--html"}, "ranklist: --html needs a file name" + usage},
      {{"-C", "/srv/bbs", "--json"}, "ranklist: --json needs a file name" + usage},
      {{"--html-fragment"}, "ranklist: --html-fragment needs a file name" + usage},
  };
  for (const auto& [args, want] : cases) EXPECT_EQ(parse(args).usageError, want);
}

TEST(Options, AFolderThatCannotBeEnteredNamesItAndTheReason) {
  EXPECT_EQ(folderError("/srv/bb\x1b[2Js", "No such file or directory"),
            "ranklist: -C /srv/bb?[2Js: cannot enter the folder: No such file or directory; "
            "usage: ranklist [-C DIR] [--html FILE] [--html-fragment FILE] [--json FILE]\n");
}

}  // namespace
}  // namespace ranklist::app
