/*
 * Checks which command-line arguments make requestedText return a text, and what the help and
 * version texts say. The first test reduces each returned text to a kind by its opening line and
 * compares that with a table of argument lists. The second reads the texts themselves, for line
 * width and for the document names that hostDocs supplies.
 */
#include "app/help_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/host_docs.h"

namespace ranklist::app {
namespace {

enum class Asked { kNothing, kHelp, kVersion };

Asked asked(const std::vector<std::string_view>& args) {
  const auto text = requestedText(args);
  if (!text) return Asked::kNothing;
  // The whole first line is compared, newline included, so an option added to that line would make
  // this an unknown text.
  if (text->starts_with("usage: ranklist [-C DIR] [--html FILE] [--html-fragment FILE] [--json FILE]\n")) {
    return Asked::kHelp;
  }
  if (text->starts_with("ranklist 1.0\n")) return Asked::kVersion;
  // A text of neither kind fails here, so a case expecting kNothing cannot pass by way of the
  // return below.
  ADD_FAILURE() << "neither help nor version: " << *text;
  return Asked::kNothing;
}

TEST(RequestedText, WhichArgumentsAskForWhat) {
  struct Case {
    std::vector<std::string_view> args;
    Asked want;
  };
  const Case cases[] = {
      {{}, Asked::kNothing},
      {{"--help"}, Asked::kHelp},
      {{"-h"}, Asked::kHelp},
      {{"/?"}, Asked::kHelp},
      {{"--version"}, Asked::kVersion},
      // Everything else is ignored, as before: a scheduler may pass its own arguments.
      {{"/N1"}, Asked::kNothing},
      {{"--HELP", "-H", "/h", "-?", "--help=1", "--versions", "-v", "help", ""}, Asked::kNothing},
      // The first argument that asks for something decides, wherever it stands.
      {{"1", "/?"}, Asked::kHelp},
      {{"x", "--version", "--help"}, Asked::kVersion},
      {{"--help", "--version"}, Asked::kHelp},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const std::string_view arg : c.args) shown += "'" + std::string(arg) + "' ";
    SCOPED_TRACE(shown);
    EXPECT_EQ(asked(c.args), c.want);
  }
}

TEST(RequestedText, TextsFitTheScreenAndNameTheLicence) {
  for (const std::string_view flag : {"--help", "--version"}) {
    const std::vector<std::string_view> args{flag};
    const std::string_view text = *requestedText(args);
    // Stops the test if the final newline is missing: find would then give npos, end + 1 would
    // wrap to 0 and the loop would start over without end.
    ASSERT_TRUE(text.ends_with('\n'));
    std::size_t start = 0;
    while (start < text.size()) {
      const std::size_t end = text.find('\n', start);
      // The newline is not counted: 79 bytes pass, 80 fail.
      EXPECT_LE(end - start, 79u) << text.substr(start, end - start);
      start = end + 1;
    }
  }
  // The documents are named as the host's distribution has them (the exact texts of each
  // host: tests/e2e/cli_test.sh, tests/e2e_windows/zip_test.sh).
  const std::vector<std::string_view> version{"--version"};
  EXPECT_EQ(*requestedText(version),
            "ranklist 1.0\n"
            "Copyright (c) 2026 the ranklist authors\n"
            "Released under the MIT License (" +
                std::string(hostDocs().licence) + "); it comes with no warranty.\n");
  const std::vector<std::string_view> help{"--help"};
  EXPECT_TRUE(requestedText(help)->ends_with("More: " + std::string(hostDocs().manual) + "\n"));
}

}  // namespace
}  // namespace ranklist::app
