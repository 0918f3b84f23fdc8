// The bulletin as a web page: the colour file's text and colours, every
// character of a caller's or the sysop's text escaped, nothing from outside.

#include "bulletin/html_page.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

#include "bulletin/bulletin_writer.h"
#include "bulletin_fixture.h"
#include "platform/cp437.h"
#include "runtime/locations.h"

namespace ranklist::bulletin {
namespace {

using namespace ranklist::bulletin::testing;
using ranklist::testing::readFile;
using ranklist::testing::TestRun;

// The text a browser shows of the page's <pre>: spans dropped, the five
// references decoded. Fails the test on any other markup or reference.
std::string preText(const std::string& page) {
  // Everything between this tag and the next closing pre tag is compared, so markup outside the
  // bulletin never enters the result.
  const std::string open = "<pre class=\"ranklist\">";
  const std::size_t from = page.find(open) + open.size();
  const std::string inner = page.substr(from, page.find("</pre>") - from);
  // The pattern takes only spans whose classes are ranklist-f or ranklist-b with a number, and
  // their end tags. Any other tag keeps its angle brackets and fails the next check, which also
  // rejects raw quotes.
  const std::string bare = std::regex_replace(inner, std::regex("<span class=\"(ranklist-[fb][0-9]+ ?)+\">|</span>"), "");
  EXPECT_EQ(bare.find_first_of("<>\"'"), std::string::npos) << bare;
  std::string text;
  // Decoding is one pass from left to right and never rereads its own output, so "&amp;lt;" gives
  // the text "&lt;" and not "<".
  for (std::size_t i = 0; i < bare.size(); ++i) {
    if (bare[i] != '&') {
      text += bare[i];
      continue;
    }
    bool known = false;
    for (const auto& [ref, c] : {std::pair{"&amp;", '&'},
                                 {"&lt;", '<'},
                                 {"&gt;", '>'},
                                 {"&quot;", '"'},
                                 {"&#39;", '\''}}) {
      if (bare.compare(i, std::string_view(ref).size(), ref) == 0) {
        text += c;
        // The loop's own step adds the last one: for "&amp;", five bytes long, i moves on by 4
        // here and by 1 there.
        i += std::string_view(ref).size() - 1;
        known = true;
        break;
      }
    }
    EXPECT_TRUE(known) << "a bare & at " << bare.substr(i, 12);
  }
  return text;
}

// What a terminal shows of the colour file: its codes dropped, its lines
// ended with LF, its bytes as Unicode.
std::string shownColourFile(const std::string& colour) {
  // Only sequences that end in m, the colour codes, are dropped. The digits and semicolons between
  // are optional, so a bare reset goes too.
  const std::string bare = std::regex_replace(colour, std::regex("\x1b\\[[0-9;]*m"), "");
  std::string text;
  // Each turn takes the text up to the next CR LF. Bytes after the last pair would be left out.
  for (std::size_t from = 0, end; (end = bare.find("\r\n", from)) != std::string::npos;
       from = end + 2) {
    // From the second line on, from is at least 2, even when the first line is empty, so the test
    // is on the position and not on the text gathered so far.
    if (from > 0) text += "\n";  // the page has no line end after the last line
    // Converted line by line after the split, because as characters a CR and an LF have glyphs of
    // their own and the line ends would be lost.
    text += platform::cp437ToUtf8(bare.substr(from, end - from));
  }
  return text;
}

// The colour file a run writes for the board in `t`.
std::string colourFileOf(TestRun& t) {
  // The files are closed before the read, so that all the writer put out is in the file. The
  // rankings must already hold what the page was made from.
  writeBulletin(t.files, t.screen, t.clock, t.config, t.rankings);
  t.files.closeAll(loc::kEndCloseAll);
  return readFile(t.path("BLT5C"));
}

// The page and the colour file are made separately from the same title and rankings, then reduced
// to plain text by the two helpers above. A name changed, cut or escaped twice on one side only
// makes them differ.
TEST(HtmlPage, ShowsTheColourFileTextWithHostileNamesEscaped) {
  TestRun t;
  // Markup and both kinds of quote, then three bytes with a glyph in code page 437: 0x01, 0x7F and
  // 0xB0 must show as U+263A, U+2302 and U+2591.
  const std::string title = "<b>Bob's & \"Al's\"</b> \x01\x7f\xB0";
  prepareBoard(t, title);
  placeHostileNames(t.rankings);
  const std::string page = htmlPage(title, kDate, t.rankings);
  EXPECT_EQ(preText(page), shownColourFile(colourFileOf(t)));
  for (const HostileName& name : kHostileNames) {
    SCOPED_TRACE(name.shown);
    std::string escaped;
    for (char c : name.shown) {
      // The last case views the loop's own c, so the view has to be used before the next turn, as
      // the append below does.
      const std::string_view ref = c == '&'    ? "&amp;"
                                   : c == '<'  ? "&lt;"
                                   : c == '>'  ? "&gt;"
                                   : c == '"'  ? "&quot;"
                                   : c == '\'' ? "&#39;"
                                               : std::string_view(&c, 1);
      escaped += ref;
    }
    // The name has to follow the opening of a bright white span directly, so a match elsewhere on
    // the page does not count.
    EXPECT_NE(page.find("<span class=\"ranklist-f15\">" + escaped), std::string::npos);
  }
  // The title element lies outside the pre, where the text comparison does not look, so its
  // escaping is checked here.
  EXPECT_NE(page.find("<title>&lt;b&gt;Bob&#39;s &amp; &quot;Al&#39;s&quot;&lt;/b&gt; "
                      "\u263A\u2302\u2591 Top User Bulletin</title>"),
            std::string::npos);
  EXPECT_EQ(page.find("<script"), std::string::npos);
  EXPECT_EQ(page.find("<img"), std::string::npos);
}

TEST(HtmlPage, TitleControlBytesShowAsGlyphsNeverAsCodes) {
  TestRun t;
  // The length is given because the literal holds a byte 0, which would otherwise end the string
  // after the B. The ten bytes are A, ESC, the four of "[31m", B, 0, CR and LF.
  const std::string title = std::string("A\x1b[31mB\0\r\n", 10);
  prepareBoard(t, title);
  const std::string page = htmlPage(title, kDate, t.rankings);
  // ESC becomes an arrow, 0 a blank, and CR and LF a note and a circle, while "[31m" stays as
  // plain letters.
  const std::string shown = "A\u2190[31mB \u266A\u25D9";
  EXPECT_NE(page.find("<title>" + shown + " Top User Bulletin</title>"), std::string::npos);
  // The title is led by 19 blanks whatever its length: the same number stands before "Board" in
  // the next test.
  EXPECT_NE(page.find("<span class=\"ranklist-f14\">" + std::string(19, ' ') + shown +
                      " Top User Bulletin (" + kDate + ")</span>"),
            std::string::npos);
  // Still one line each: 22 lines, as in the colour file.
  const std::string text = preText(page);
  // The 21 includes the line end after the credit. A raw LF let through from the title would make
  // it 22.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 21);
}

TEST(HtmlPage, ColoursAreThoseTheCodesSelectWithBoldAsBright) {
  TestRun t;
  prepareBoard(t, "Board");
  const std::string page = htmlPage("Board", kDate, t.rankings);
  const std::string white = "<span class=\"ranklist-f15\">";
  const std::string bar = "<span class=\"ranklist-f9\">\u2502 </span>";
  // Each cell is 25 columns, 20 of name and 5 of count: "Caller 2" and 14 blanks, then "899". The
  // bar has its own colour, so a row is five spans.
  const std::string row = white + "Caller 2              899</span>" + bar + white +
                          "Uploader 2             79</span>" + bar + white +
                          "Downloader 2        11999</span>";
  // The pieces carry their line ends, which pins the order of title, empty line, header and rule,
  // and puts the row on a line of its own.
  const std::string expected[] = {
      "<pre class=\"ranklist\"><span class=\"ranklist-f14\">" + std::string(19, ' ') + "Board Top User Bulletin (" + kDate +
          ")</span>\n\n<span class=\"ranklist-f11\">" + kHeader + "</span>\n<span class=\"ranklist-f9\">\u2500",
      "\n" + row + "\n",
      "\n<span class=\"ranklist-f9\">" + platform::cp437ToUtf8(kBottomRule) + "</span>\n",
      "<span class=\"ranklist-f10\">" + kCredit + "</span>\n</pre>",
      ".ranklist .ranklist-f9{color:#5555ff}", ".ranklist .ranklist-f10{color:#55ff55}", ".ranklist .ranklist-f11{color:#55ffff}", ".ranklist .ranklist-f14{color:#ffff55}",
      ".ranklist .ranklist-f15{color:#ffffff}",
  };
  for (const std::string& piece : expected) EXPECT_NE(page.find(piece), std::string::npos) << piece;
}

TEST(HtmlPage, IsOneSelfContainedDocument) {
  TestRun t;
  prepareBoard(t, "Board");
  const std::string page = htmlPage("Board", kDate, t.rankings);
  // Searching backwards from position 0 can match only at the very start, so this is a test for a
  // prefix.
  EXPECT_EQ(
      page.rfind("<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n", 0), 0u);
  EXPECT_NE(page.find("<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">"),
            std::string::npos);
  EXPECT_NE(page.find("<title>Board Top User Bulletin</title>"), std::string::npos);
  // The last entry is no outside source: it makes sure the page's lines end with LF alone.
  for (const char* outside : {"http", "src=", "url(", "<script", "<link", "@import", "\r"}) {
    EXPECT_EQ(page.find(outside), std::string::npos) << outside;
  }
  EXPECT_NE(page.find("white-space:pre;"), std::string::npos);
  EXPECT_NE(page.find("line-height:1;"), std::string::npos);
  // The 23 bytes are 7 for the pre's end and 8 each for those of body and html, line ends counted.
  EXPECT_EQ(page.substr(page.size() - 23), "</pre>\n</body>\n</html>\n");
  // With an empty title, the blank that would part it from the fixed words is left out too.
  EXPECT_NE(htmlPage("", kDate, t.rankings).find("<title>Top User Bulletin</title>"),
            std::string::npos);
}

// The fragment is the page's <pre> alone, and its style sheet keeps every rule under the
// <pre>'s class, so neither the site's rules nor the bulletin's reach the other; its text is
// never smaller than 12 px (a phone scrolls it sideways instead).
TEST(HtmlPage, TheFragmentIsThePagesBulletinAloneUnderOneClass) {
  TestRun t;
  prepareBoard(t, "Board");
  placeHostileNames(t.rankings);
  const std::string page = htmlPage("Board", kDate, t.rankings);
  const std::string fragment = htmlFragment("Board", kDate, t.rankings);
  EXPECT_EQ(fragment.rfind("<pre class=\"ranklist\">", 0), 0u);
  EXPECT_EQ(fragment.substr(fragment.size() - 7), "</pre>\n");
  EXPECT_NE(page.find("<body>\n" + fragment + "</body>"), std::string::npos);
  // The rule for html and body stands only in the page, outside the shared sheet, since in a site
  // that embeds the fragment it would restyle the whole page.
  EXPECT_NE(page.find("<style>\nhtml,body{margin:0;background:#000;color:#aaa}\n" +
                      bulletinStyleSheet() + "</style>"),
            std::string::npos);

  const std::string css = bulletinStyleSheet();
  std::size_t rules = 0;
  // The text before each opening brace is a selector list, and the search goes on after the
  // closing one. This reads a flat sheet; a nested block such as a media query would fail the
  // prefix check.
  for (std::size_t at = 0, end; (end = css.find('{', at)) != std::string::npos;
       at = css.find('}', end) + 1) {
    std::string selectors = css.substr(at, end - at);
    selectors.erase(0, selectors.find_first_not_of('\n'));
    // Without a further comma, the length runs past the end and substr takes the rest. The loop
    // must break then, as npos + 1 would wrap to 0 and start over.
    for (std::size_t from = 0, comma;; from = comma + 1) {
      comma = selectors.find(',', from);
      const std::string one = selectors.substr(from, comma - from);
      EXPECT_TRUE(one.starts_with("pre.ranklist") || one.starts_with(".ranklist .ranklist-"))
          << one;
      ++rules;
      if (comma == std::string::npos) break;
    }
  }
  // This counts selectors, not blocks: a rule with two selectors adds two. The sum is 27, and a
  // class added to the sheet has to be added here.
  EXPECT_EQ(rules, 2u + 1 + 16 + 8);
  EXPECT_NE(css.find("font-size:clamp(12px,"), std::string::npos);
  EXPECT_NE(css.find("overflow-x:auto"), std::string::npos);
  for (const std::string& classes : {std::string("ranklist-f15"), std::string("ranklist-f9")}) {
    EXPECT_NE(fragment.find("<span class=\"" + classes + "\">"), std::string::npos) << classes;
  }
}

}  // namespace
}  // namespace ranklist::bulletin

namespace ranklist::bulletin {
namespace {

TEST(HtmlPage, MovementAndGainsInColumnsOfTheirOwnEscapedAfterTheSameBulletin) {
  TestRun t;
  prepareBoard(t, "Board");
  placeHostileNames(t.rankings);
  history::NightHistory night;
  for (auto& table : night.movement) {
    // The cell shows the rank held before, not the distance moved: the entry now first came from 3
    // and reads "3", though it rose by two. The gain of 40000 is above 32767 and must not turn
    // negative.
    table[0] = {true, 3, 40000};
    table[1] = {true, std::nullopt, 7};
    table[2] = {true, 1, 0};
  }
  night.previousDate = platform::Date{2027, 1, 1};
  const std::string plain = htmlPage("Board", kDate, t.rankings);
  const std::string page = htmlPage("Board", kDate, t.rankings, &night);
  EXPECT_EQ(preText(page), preText(plain));
  EXPECT_EQ(page.find("<script"), std::string::npos);
  // Asserted, because the searches below start from this position and would mean nothing without
  // it.
  const std::size_t section = page.find("<section class=\"ranklist-history\">\n<h2>Since 2027-01-01</h2>");
  ASSERT_NE(section, std::string::npos);
  EXPECT_NE(page.find("<td>\u25b2 3</td><td>+40000</td>", section), std::string::npos);
  EXPECT_NE(page.find("<td>new</td><td>+7</td>", section), std::string::npos);
  EXPECT_NE(page.find("<td>\u25bc 1</td><td>+0</td>", section), std::string::npos);
  // The entry names of the section escaped as the bulletin's: no caller's markup.
  EXPECT_EQ(page.find('<', section + 1), page.find("<h2>", section));
  for (std::size_t at = page.find("<td>", section); at != std::string::npos;
       at = page.find("<td>", at + 1)) {
    const std::string cell = page.substr(at + 4, page.find("</td>", at) - at - 4);
    EXPECT_EQ(cell.find('<'), std::string::npos) << cell;
    EXPECT_EQ(cell.find('"'), std::string::npos) << cell;
  }
}

}  // namespace
}  // namespace ranklist::bulletin
