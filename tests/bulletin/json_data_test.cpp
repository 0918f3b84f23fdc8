// The bulletin as data: the printed entries of each table, names as Unicode
// with the bulletin's blanks, counts as text and as numbers, JSON escaping.

#include "bulletin/json_data.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "bulletin_fixture.h"

namespace ranklist::bulletin {
namespace {

using namespace ranklist::bulletin::testing;
using ranklist::testing::TestRun;

// The JSON text of `text` as a test spells it: quote and backslash escaped.
std::string jsonQuoted(const std::string& text) {
  // Control characters are passed through as they are, so the caller has to hand in text already
  // blanked. It does not use jsonString, which leaves the expected text independent of the code
  // under test.
  std::string json = "\"";
  for (char c : text) json += (c == '"' || c == '\\') ? std::string("\\") + c : std::string(1, c);
  return json + "\"";
}

// Month, day, hour and second have one digit, so the zeros in front are tested, and the offset of
// 60 minutes has to be written "+01:00".
const platform::LocalTime kGenerated{{2026, 3, 7}, 4, 15, 9, 60};

// The data of a table-only board: no entry has a record.
std::string dataOf(const TestRun& t) {
  // The empty last argument means no entry was matched to a user, so ids and stored counts come
  // out as null.
  return jsonData(t.config.boardTitle, {2026, 12, 23}, kGenerated, t.rankings, {});
}

TEST(JsonData, HoldsTitleDatesAndTheFifteenPrintedEntriesInOrder) {
  TestRun t;
  // A control byte in the title becomes its glyph, here U+263A, whereas in an entry's name or
  // count it becomes a blank.
  prepareBoard(t, "The \"Q\" Board \x01");
  const std::string json = jsonData(t.config.boardTitle, {2026, 3, 7}, kGenerated, t.rankings, {});
  // Matching at position 0 fixes the order of the fields as well as their values. The names lose
  // the blanks that fill their field, but the count text keeps its leading ones.
  EXPECT_EQ(json.rfind("{\n  \"version\": 2,\n  \"title\": \"The \\\"Q\\\" Board \u263A\",\n"
                       "  \"date\": \"03-07-2026\",\n  \"date_iso\": \"2026-03-07\",\n"
                       "  \"generated\": \"2026-03-07T04:15:09+01:00\",\n"
                       "  \"calls\": [\n"
                       "    {\"rank\": 1, \"id\": null, \"name\": \"J\u00fcrgen Str\u00f6m\", "
                       "\"full_name\": \"J\u00fcrgen Str\u00f6m\", \"count_text\": "
                       "\"  901\", \"count\": 901, \"stored_count\": null},\n"
                       "    {\"rank\": 2, \"id\": null, \"name\": \"Caller 2\", \"full_name\": "
                       "\"Caller 2\", \"count_text\": \"  899\", \"count\": 899, \"stored_count\": "
                       "null},\n",
                       0),
            0u)
      << json;
  // The last entry of a table has no comma after it, and the next table follows directly.
  EXPECT_NE(json.find("    {\"rank\": 15, \"id\": null, \"name\": \"Caller 15\", \"full_name\": "
                      "\"Caller 15\", \"count_text\": \"  886\", \"count\": 886, "
                      "\"stored_count\": null}\n  ],\n  \"uploads\": [\n"),
            std::string::npos);
  EXPECT_NE(json.find("\"name\": \"Downloader 15\", \"full_name\": \"Downloader 15\", "
                      "\"count_text\": \"11986\", \"count\": 11986, \"stored_count\": null}\n  "
                      "]\n}\n"),
            std::string::npos);
  EXPECT_EQ(json.find("Caller 16"), std::string::npos);
  EXPECT_EQ(json.find("\r"), std::string::npos);
}

TEST(JsonData, HostileNamesAreBlankedMappedAndEscaped) {
  TestRun t;
  prepareBoard(t, "Board");
  placeHostileNames(t.rankings);
  const std::string json = dataOf(t);
  for (const HostileName& name : kHostileNames) {
    SCOPED_TRACE(name.shown);
    std::string shown = name.shown;
    // The data drops blanks at the end of a name but not those inside it or before it. For a name
    // all blank, npos + 1 is 0 and the whole text is erased.
    shown.erase(shown.find_last_not_of(' ') + 1);
    // The quote before name keeps "full_name" from matching, and the comma after the value keeps a
    // longer name that starts the same from being counted.
    const std::string field = "\"name\": " + jsonQuoted(shown) + ",";
    std::size_t found = 0;
    for (std::size_t at = json.find(field); at != std::string::npos; at = json.find(field, at + 1))
      ++found;
    EXPECT_EQ(found, 3u) << json;  // once in each table
  }
  // LF is let off because it ends the lines of the data. Without the cast, the bytes of characters
  // beyond ASCII could be negative and count as control characters.
  const auto control = [](char c) { return static_cast<unsigned char>(c) < 0x20 && c != '\n'; };
  EXPECT_EQ(std::count_if(json.begin(), json.end(), control), 0);
}

struct CountCase {
  std::string countText;
  std::string json;  // "count_text" and "count" as written
};

// Control bytes turn to blanks first, then the blanks around the number are ignored. What is left
// must be digits with at most a minus in front, or the count is null; the text is kept either way.
// So "\x01  7\t" shows as "   7 " and counts 7, while " 1 2 " has a blank inside and gives null.
TEST(JsonData, CountTextsAreReadAsTheBulletinShowsThem) {
  const CountCase cases[] = {
      {"  901", "\"count_text\": \"  901\", \"count\": 901"},
      {"-1234", "\"count_text\": \"-1234\", \"count\": -1234"},  // stored above 32767
      {"12345", "\"count_text\": \"12345\", \"count\": 12345"},
      {"    0", "\"count_text\": \"    0\", \"count\": 0"},
      {"\x01  7\t", "\"count_text\": \"   7 \", \"count\": 7"},
      {"     ", "\"count_text\": \"     \", \"count\": null"},
      {"", "\"count_text\": \"\", \"count\": null"},
      {" 1 2 ", "\"count_text\": \" 1 2 \", \"count\": null"},
      {"  -  ", "\"count_text\": \"  -  \", \"count\": null"},
      {"+5", "\"count_text\": \"+5\", \"count\": null"},
      {"\"\\x", "\"count_text\": \"\\\"\\\\x\", \"count\": null"},
  };
  for (const CountCase& c : cases) {
    SCOPED_TRACE(c.countText);
    TestRun t;
    prepareBoard(t, "Board");
    // Index 4 is rank 5, the entry named "Uploader 5" that the search below starts from.
    t.rankings[ranking::kTopUploaders][4].countText = c.countText;
    const std::string json = dataOf(t);
    EXPECT_NE(json.find("\"full_name\": \"Uploader 5\", " + c.json + ", \"stored_count\": null}"),
              std::string::npos)
        << json;
  }
}

TEST(JsonData, StringsEscapeQuotesBackslashesAndControlCharacters) {
  EXPECT_EQ(jsonString("a\"b\\c\x01\x1f\n\x7f\u00e9"),
            "\"a\\\"b\\\\c\\u0001\\u001f\\u000a\x7f\u00e9\"");
  EXPECT_EQ(jsonString(""), "\"\"");
}

}  // namespace
}  // namespace ranklist::bulletin

namespace ranklist::bulletin {
namespace {

// A night of the history: entry 1 of each table moved up from 3, entry 2 new, entry 3 no
// user (a sorter's own line); the period's one entry a name of markup and control bytes.
history::NightHistory aNight() {
  history::NightHistory night;
  for (auto& table : night.movement) {
    table[0] = {true, 3, 40000};
    table[1] = {true, std::nullopt, 7};
    // Rank 4 now and rank 4 before, with no gain, must read "same". Index 2 is skipped and keeps
    // its defaults, which the data gives as nulls.
    table[3] = {true, 4, 0};
  }
  night.previousDate = platform::Date{2027, 1, 1};
  history::PeriodRankings period;
  // The since date stays unset, so the data has to give it as null beside the number of days.
  period.days = 7;
  history::PeriodEntry entry;
  // The name field has a fixed width, so it is filled with blanks before the shorter name is
  // copied over its start.
  entry.user.name.fill(' ');
  const std::string name = "<b>\"Q\"\x1b[2J";
  std::copy(name.begin(), name.end(), entry.user.name.begin());
  entry.gain = 65535;
  // Only the first table gets an entry; the other two must still appear, as empty lists.
  period.tables[0].push_back(entry);
  night.period = period;
  return night;
}

TEST(JsonData, TheHistoryBlockFollowsTheTablesAndOnlyWithAHistory) {
  TestRun t;
  prepareBoard(t, "Board");
  const std::string without = jsonData(t.config.boardTitle, {2027, 1, 2}, kGenerated, t.rankings, {});
  EXPECT_EQ(without.find("history"), std::string::npos);
  const history::NightHistory night = aNight();
  // The text without a history ends in "]", LF, "}", LF. Taking off the last three bytes leaves it
  // ending at the bracket, the point where the two texts part: here a comma and the block follow.
  const std::string json = jsonData(t.config.boardTitle, {2027, 1, 2}, kGenerated,
                                     t.rankings, {}, &night);
  // The same text up to the tables' end, then the block.
  ASSERT_EQ(json.substr(0, without.size() - 3), without.substr(0, without.size() - 3));
  EXPECT_NE(
      json.find(
          "  \"history\": {\n    \"previous_date_iso\": \"2027-01-01\",\n"
          "    \"calls\": [\n"
          "      {\"rank\": 1, \"movement\": \"up\", \"previous_rank\": 3, \"gain\": 40000},\n"
          "      {\"rank\": 2, \"movement\": \"new\", \"previous_rank\": null, \"gain\": 7},\n"
          "      {\"rank\": 3, \"movement\": null, \"previous_rank\": null, \"gain\": null},\n"
          "      {\"rank\": 4, \"movement\": \"same\", \"previous_rank\": 4, \"gain\": 0},\n"),
      std::string::npos)
      << json;
  // The ESC in the name becomes a blank and its quotes are escaped, but the angle brackets stay,
  // since JSON gives them no meaning.
  EXPECT_NE(json.find("    \"period\": {\n      \"days\": 7,\n      \"since_iso\": null,\n"
                      "      \"calls\": [\n"
                      "        {\"rank\": 1, \"name\": \"<b>\\\"Q\\\" [2J\", \"gain\": 65535}\n"
                      "      ],\n      \"uploads\": [],\n      \"downloads\": []\n    }\n  }\n}\n"),
            std::string::npos)
      << json;
}

}  // namespace
}  // namespace ranklist::bulletin
