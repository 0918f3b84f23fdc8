#include "ranking/rankings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "runtime/locations.h"
#include "test_support.h"
#include "work_line_oracle.h"

namespace ranklist::ranking {
namespace {

using ranklist::testing::expectedWorkLine;
using ranklist::testing::readFile;
using ranklist::testing::rightJustified;
using ranklist::testing::TestRun;
using ranklist::testing::writeFile;

const std::vector<std::string> kCommands = {"QSORT USERTEMP.PRN /-1:5", "QSORT USERTEMP.PRN /-16:5",
                                            "QSORT USERTEMP.PRN /-30:5"};

struct User {
  int calls;
  int uploads;
  int downloads;
  std::string name;  // up to 31 bytes
};

// The work line of a user, as the scan writes it.
std::string workLine(const User& user) {
  return expectedWorkLine(rightJustified(user.calls, 5), rightJustified(user.uploads, 6),
                          rightJustified(user.downloads, 6), user.name);
}

std::string workFile(const std::vector<User>& users) {
  std::string bytes;
  for (const User& user : users) bytes += workLine(user);
  return bytes;
}

// Twenty users whose calls, uploads and downloads orders all differ; names
// run past twenty bytes so the cut shows.
std::vector<User> twentyUsers() {
  std::vector<User> users;
  for (int i = 0; i < 20; ++i) {
    std::string number = (i < 10 ? "0" : "") + std::to_string(i);
    users.push_back({(i * 7) % 20 * 100 + 5, (i * 3) % 20 * 1000 + 1, (i * 11) % 20 + 20,
                     "Caller Number " + number + " of the board"});
  }
  return users;
}

// What a pass stores and shows for a user: 20 name bytes and its five count columns.
RankEntry entryOf(const User& user, int pass) {
  const int counts[] = {user.calls, user.uploads, user.downloads};
  const std::string field = user.name + std::string(31 - user.name.size(), ' ');
  return RankEntry{field.substr(0, 20), rightJustified(counts[pass - 1], 5)};
}

std::string echoOf(const RankEntry& entry) { return entry.nameText + entry.countText + "\n"; }

// The tiny sorter of these tests: stable, greatest key first, the key taken
// from the command's "/-S:5" and compared as text, as the real sorter does.
void sortWorkFile(const std::string& path, const std::string& command) {
  const std::size_t column = std::stoul(command.substr(command.find("/-") + 2)) - 1;
  std::string bytes = readFile(path);
  std::vector<std::string> lines;
  for (std::size_t start = 0; start < bytes.size();) {
    std::size_t end = bytes.find("\r\n", start) + 2;
    lines.push_back(bytes.substr(start, end - start));
    start = end;
  }
  std::stable_sort(lines.begin(), lines.end(),
                   [column](const std::string& a, const std::string& b) {
                     return a.substr(column, 5) > b.substr(column, 5);
                   });
  std::string sorted;
  for (const std::string& line : lines) sorted += line;
  writeFile(path, sorted);
}

void expectTable(const RankingTable& table, const std::vector<RankEntry>& want,
                 const std::string& which) {
  for (std::size_t k = 0; k < want.size(); ++k) {
    SCOPED_TRACE(which + " entry " + std::to_string(k + 1));
    EXPECT_EQ(table[k].nameText, want[k].nameText);
    EXPECT_EQ(table[k].countText, want[k].countText);
  }
}

TEST(BuildRankings, TwentyUsersAreRankedThreeWays) {
  TestRun t;
  const std::vector<User> users = twentyUsers();
  writeFile(t.path("USERTEMP.PRN"), workFile(users));
  t.screen.setColours(15, 0);
  std::vector<int> flushesAtCommand;
  t.commands.action = [&](const std::string& command, Location) {
    flushesAtCommand.push_back(t.sink.flushes);
    sortWorkFile(t.path("USERTEMP.PRN"), command);
  };
  t.rankings = buildRankings(t.files, t.screen, t.commands);

  EXPECT_EQ(t.commands.commands, kCommands);
  EXPECT_EQ(flushesAtCommand, (std::vector<int>{1, 2, 3}));
  // The expected orders come from the numbers, not from the texts.
  const RankingTable* tables[] = {&t.rankings[ranking::kTopCallers],
                                  &t.rankings[ranking::kTopUploaders],
                                  &t.rankings[ranking::kTopDownloaders]};
  const char* names[] = {"calls", "uploads", "downloads"};
  std::string echoes = "{15 0}";
  std::vector<User> ranked = users;
  for (int pass = 1; pass <= 3; ++pass) {
    std::stable_sort(ranked.begin(), ranked.end(), [pass](const User& a, const User& b) {
      const int ka[] = {a.calls, a.uploads, a.downloads};
      const int kb[] = {b.calls, b.uploads, b.downloads};
      return ka[pass - 1] > kb[pass - 1];
    });
    std::vector<RankEntry> want;
    for (const User& user : ranked) want.push_back(entryOf(user, pass));
    expectTable(*tables[pass - 1], want, names[pass - 1]);
    for (const RankEntry& entry : want) echoes += echoOf(entry);
  }
  EXPECT_EQ(t.sink.log, echoes);
  EXPECT_EQ(readFile(t.path("USERTEMP.PRN")), workFile(ranked));  // left in downloads order
  for (int number = 1; number <= 3; ++number) EXPECT_FALSE(t.files.isOpen(number));
}

TEST(BuildRankings, WithoutASorterEachTableHoldsTheFirstTwentyInScanOrder) {
  TestRun t;
  std::vector<User> users = twentyUsers();
  users.push_back({99999, 99999, 99999, "Line twenty-one is never read"});
  const std::string bytes = workFile(users);
  writeFile(t.path("USERTEMP.PRN"), bytes);
  t.rankings = buildRankings(t.files, t.screen, t.commands);

  EXPECT_EQ(t.commands.commands, kCommands);
  users.pop_back();
  std::string echoes;
  const RankingTable* tables[] = {&t.rankings[ranking::kTopCallers],
                                  &t.rankings[ranking::kTopUploaders],
                                  &t.rankings[ranking::kTopDownloaders]};
  for (int pass = 1; pass <= 3; ++pass) {
    std::vector<RankEntry> want;
    for (const User& user : users) want.push_back(entryOf(user, pass));
    expectTable(*tables[pass - 1], want, "pass " + std::to_string(pass));
    for (const RankEntry& entry : want) echoes += echoOf(entry);
  }
  EXPECT_EQ(t.sink.log, echoes);
  EXPECT_EQ(readFile(t.path("USERTEMP.PRN")), bytes);
}

// The scan leaves the user file on 1 and the work file, still in its buffer,
// on 3. The first sort must find the work file complete; later sorts run
// while the previous read handle is open, and each pass reads what its sort
// left, from the first line.
TEST(BuildRankings, EachPassReopensTheFileItsSortLeft) {
  TestRun t;
  const std::vector<User> scanned = twentyUsers();
  writeFile(t.path("USERS.DAT"), std::string(128, 'u'));
  t.files.openRecords(1, "USERS.DAT", Location{});
  t.files.openOutput(3, "USERTEMP.PRN", Location{});
  t.files.write(3, workFile(scanned), Location{});

  std::vector<std::vector<User>> written(4);
  t.commands.action = [&](const std::string& command, Location) {
    const int pass = static_cast<int>(t.commands.commands.size());
    EXPECT_EQ(t.files.isOpen(1), pass > 1) << command;
    EXPECT_FALSE(t.files.isOpen(2)) << command;
    EXPECT_FALSE(t.files.isOpen(3)) << command;
    if (pass == 1) {
      EXPECT_EQ(readFile(t.path("USERTEMP.PRN")), workFile(scanned));
    }
    // Twenty new lines, so a handle that was not reopened would meet the end.
    for (int k = 0; k < 20; ++k) {
      written[pass].push_back({pass * 100 + k, pass * 200 + k, pass * 300 + k,
                               "Pass " + std::to_string(pass) + " line " + std::to_string(k)});
    }
    writeFile(t.path("USERTEMP.PRN"), workFile(written[pass]));
  };
  t.rankings = buildRankings(t.files, t.screen, t.commands);

  const RankingTable* tables[] = {&t.rankings[ranking::kTopCallers],
                                  &t.rankings[ranking::kTopUploaders],
                                  &t.rankings[ranking::kTopDownloaders]};
  for (int pass = 1; pass <= 3; ++pass) {
    std::vector<RankEntry> want;
    for (const User& user : written[pass]) want.push_back(entryOf(user, pass));
    expectTable(*tables[pass - 1], want, "pass " + std::to_string(pass));
  }
  EXPECT_EQ(readFile(t.path("USERS.DAT")), std::string(128, 'u'));
  for (int number = 1; number <= 3; ++number) EXPECT_FALSE(t.files.isOpen(number));
}

TEST(BuildRankings, ShortLinesGiveShortOrEmptyPieces) {
  struct Case {
    std::size_t length;  // of the full line below, cut
    const char* calls;
    const char* uploads;
    const char* downloads;
    const char* name;
  };
  const std::vector<Case> cases = {
      {0, "", "", "", ""},
      {3, "123", "", "", ""},
      {15, "12345", "", "", ""},
      {16, "12345", "2", "", ""},
      {18, "12345", "234", "", ""},
      {29, "12345", "23456", "", ""},
      {30, "12345", "23456", "3", ""},
      {42, "12345", "23456", "34567", ""},
      {43, "12345", "23456", "34567", "A"},
      {61, "12345", "23456", "34567", "Abcdefghijklmnopqrs"},
      {62, "12345", "23456", "34567", "Abcdefghijklmnopqrst"},
      {108, "12345", "23456", "34567", "Abcdefghijklmnopqrst"},
  };
  const std::string full = workLine({12345, 23456, 34567, "Abcdefghijklmnopqrstuvwxyz01234"});
  std::string bytes;
  for (const Case& c : cases) bytes += full.substr(0, c.length) + "\r\n";
  for (std::size_t k = cases.size(); k < 20; ++k) bytes += full;
  TestRun t;
  writeFile(t.path("USERTEMP.PRN"), bytes);
  t.rankings = buildRankings(t.files, t.screen, t.commands);

  for (std::size_t k = 0; k < cases.size(); ++k) {
    const Case& c = cases[k];
    SCOPED_TRACE("line of " + std::to_string(c.length));
    EXPECT_EQ(t.rankings[ranking::kTopCallers][k].countText, c.calls);
    EXPECT_EQ(t.rankings[ranking::kTopUploaders][k].countText, c.uploads);
    EXPECT_EQ(t.rankings[ranking::kTopDownloaders][k].countText, c.downloads);
    for (const RankingTable* table :
         {&t.rankings[ranking::kTopCallers], &t.rankings[ranking::kTopUploaders],
          &t.rankings[ranking::kTopDownloaders]}) {
      EXPECT_EQ((*table)[k].nameText, c.name);
    }
  }
  std::string pass1;
  for (const Case& c : cases) pass1 += std::string(c.name) + c.calls + "\n";
  EXPECT_EQ(t.sink.log.substr(0, pass1.size()), pass1);
}

TEST(BuildRankings, ControlBytesAreBlankedOnScreenButKeptInTheTable) {
  std::vector<User> users = twentyUsers();
  const std::string name = "\x1b[5mEve\x07\x7f\t\x01\xe9z";  // CP437 0xE9 is shown as it is
  users[0] = {1, 1, 1, name};
  std::string bytes = workFile(users);
  bytes[2] = '\x1b';  // a control byte inside the calls columns
  TestRun t;
  writeFile(t.path("USERTEMP.PRN"), bytes);
  t.rankings = buildRankings(t.files, t.screen, t.commands);

  const std::string stored = name + std::string(20 - name.size(), ' ');
  EXPECT_EQ(t.rankings[ranking::kTopCallers][0].nameText, stored);
  EXPECT_EQ(t.rankings[ranking::kTopCallers][0].countText, "  \x1b 1");
  EXPECT_EQ(t.rankings[ranking::kTopDownloaders][0].nameText, stored);
  const std::string shown = " [5mEve    \xe9z" + std::string(20 - name.size(), ' ');
  const std::size_t echoLength = 26;  // every echo line here: 20 + 5 + the line end
  EXPECT_EQ(t.sink.log.substr(0, echoLength), shown + "    1\n");
  EXPECT_EQ(t.sink.log.substr(40 * echoLength, echoLength), shown + "    1\n");
}

// A sorter that leaves a broken work file in one pass: the run stops there
// with the one failure the line reader or the open gives, after exactly the
// echo lines of what was read. Nothing grows without bound.
TEST(BuildRankings, ABrokenWorkFileStopsThePass) {
  struct Case {
    const char* what;
    int pass;               // whose sort leaves the file below
    std::size_t goodLines;  // whole work lines it starts with
    std::string tail;       // what follows them
    bool removed;           // the sort leaves no file at all
    FailureCode code;
    int operation;
  };
  const std::string huge(1 << 20, 'x');
  const std::vector<Case> cases = {
      {"seven lines", 1, 7, "", false, FailureCode::kInputPastEndOfFile, loc::kPassReadLine},
      {"empty file", 1, 0, "", false, FailureCode::kInputPastEndOfFile, loc::kPassReadLine},
      {"one line", 1, 1, "", false, FailureCode::kInputPastEndOfFile, loc::kPassReadLine},
      {"end mark before line 20", 1, 19, "\x1a" + workLine({1, 2, 3, "After the mark"}), false,
       FailureCode::kInputPastEndOfFile, loc::kPassReadLine},
      {"five lines in pass 2", 2, 5, "", false, FailureCode::kInputPastEndOfFile,
       loc::kPassReadLine},
      {"huge line without CR", 1, 2, huge, false, FailureCode::kOutOfStringSpace,
       loc::kPassReadLine},
      {"huge line in pass 3", 3, 0, huge + "\r\n", false, FailureCode::kOutOfStringSpace,
       loc::kPassReadLine},
      {"no file after the sort", 1, 0, "", true, FailureCode::kFileNotFound, loc::kPassOpen},
      {"no file in pass 3", 3, 0, "", true, FailureCode::kFileNotFound, loc::kPassOpen},
  };
  const std::vector<User> users = twentyUsers();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestRun t;
    writeFile(t.path("USERTEMP.PRN"), workFile(users));
    const std::vector<User> left(users.rbegin(), users.rbegin() + c.goodLines);
    t.commands.action = [&](const std::string& command, Location) {
      if (command != kCommands[c.pass - 1]) return;
      if (c.removed) {
        std::filesystem::remove(t.path("USERTEMP.PRN"));
      } else {
        writeFile(t.path("USERTEMP.PRN"), workFile(left) + c.tail);
      }
    };
    try {
      t.rankings = buildRankings(t.files, t.screen, t.commands);
      ADD_FAILURE() << "expected " << messageText(c.code);
    } catch (const RunFailure& failure) {
      EXPECT_EQ(messageText(failure.code()), messageText(c.code));
      EXPECT_EQ(failure.location(), loc::rankPass(c.pass, c.operation));
    }
    std::string echoes;
    for (int pass = 1; pass < c.pass; ++pass) {
      for (const User& user : users) echoes += echoOf(entryOf(user, pass));
    }
    for (const User& user : left) echoes += echoOf(entryOf(user, c.pass));
    EXPECT_EQ(t.sink.log, echoes);
    EXPECT_EQ(t.commands.commands.size(), static_cast<std::size_t>(c.pass));
  }
}

}  // namespace
}  // namespace ranklist::ranking
