#include "ranking/rankings.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "ranking/sort_pass.h"
#include "runtime/locations.h"
#include "test_support.h"
#include "work_line_oracle.h"

namespace ranklist::ranking {
namespace {

using ranklist::testing::expectedWorkLine;
using ranklist::testing::readFile;
using ranklist::testing::rightJustified;
using ranklist::testing::sortWorkFile;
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

// Twenty users in order for all three passes at once (every key distinct),
// so a sorter that does nothing passes each check.
std::vector<User> orderedUsers() {
  std::vector<User> users;
  for (int i = 0; i < 20; ++i) {
    std::string number = (i < 10 ? "0" : "") + std::to_string(i);
    users.push_back({2000 - 50 * i, 30000 - 1000 * i, 500 - 20 * i,
                     "Ordered Caller " + number + " of the board"});
  }
  return users;
}

// What a pass stores and shows for a user: 20 name bytes and its five count columns.
RankEntry entryOf(const User& user, int pass) {
  const int counts[] = {user.calls, user.uploads, user.downloads};
  const std::string field = user.name + std::string(31 - user.name.size(), ' ');
  return RankEntry{field.substr(0, 20), rightJustified(counts[pass - 1], 5)};
}

// The top keys a scan that wrote the work file as it is now would give.
users::ScanTops scannedTops(const TestRun& t) {
  users::ScanTops tops;
  const std::string bytes = readFile(t.path("USERTEMP.PRN"));
  for (std::size_t start = 0; start < bytes.size();) {
    const std::size_t end = std::min(bytes.find("\r\n", start), bytes.size());
    tops.add(std::string_view(bytes).substr(start, end - start));
    start = end + 2;
  }
  return tops;
}

std::string echoOf(const RankEntry& entry) { return entry.nameText + entry.countText + "\n"; }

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
  t.rankings = buildRankings(t.files, t.screen, t.commands, scannedTops(t));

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

// A do-nothing sorter on a work file that is in order for every pass: each
// table holds its first twenty lines, and line 21, which would be out of
// order, is never read.
TEST(BuildRankings, AWorkFileAlreadyInOrderPassesWithoutASort) {
  TestRun t;
  std::vector<User> users = orderedUsers();
  users.push_back({1, 1, 1, "Line twenty-one is never read"});
  const std::string bytes = workFile(users);
  writeFile(t.path("USERTEMP.PRN"), bytes);
  t.rankings = buildRankings(t.files, t.screen, t.commands, scannedTops(t));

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

// No sorter, or one that failed and left the scan's order: pass 1 echoes the
// twenty lines it read, then refuses them. The work file stays as it was.
TEST(BuildRankings, WithoutASorterTheFirstPassRefusesTheScanOrder) {
  TestRun t;
  const std::vector<User> users = twentyUsers();
  const std::string bytes = workFile(users);
  writeFile(t.path("USERTEMP.PRN"), bytes);
  try {
    t.rankings = buildRankings(t.files, t.screen, t.commands, scannedTops(t));
    ADD_FAILURE() << "expected Illegal function call";
  } catch (const RunFailure& failure) {
    EXPECT_EQ(failure.code(), FailureCode::kIllegalFunctionCall);
    EXPECT_EQ(failure.location(), loc::rankPass(1, loc::kPassCheck));
  }
  EXPECT_EQ(t.commands.commands, std::vector<std::string>{kCommands[0]});
  std::string echoes;
  for (const User& user : users) echoes += echoOf(entryOf(user, 1));
  EXPECT_EQ(t.sink.log, echoes);
  EXPECT_EQ(readFile(t.path("USERTEMP.PRN")), bytes);
}

// Twenty lines in order are not enough: they must reach the greatest keys the scan wrote.
// A sorter that sorts smallest first gives twenty equal keys in order where twenty users
// share the smallest count; one that leaves out the top line gives the rest in order; no
// sorter at all leaves twenty in order with a greater line after them. A sorter that puts a
// line of its own above the top passes. Each refusal comes after the pass's echo lines.
TEST(BuildRankings, ThePassMustReachTheScansTopKeys) {
  std::vector<User> shared;
  for (int i = 0; i < 40; ++i) {
    if (i < 20) shared.push_back({0, 0, 0, "Quiet Caller " + std::to_string(i)});
    if (i >= 20) shared.push_back({100 * i, 200 * i, 30 * i, "Busy Caller " + std::to_string(i)});
  }
  std::vector<User> ordered = orderedUsers();
  ordered.push_back({9000, 32000, 900, "Caller Above All"});
  const User own{9999, 9999, 9999, "Sysop Own Line"};
  struct Case {
    const char* what;
    const std::vector<User>* board;
    std::function<std::vector<std::string>(std::vector<std::string>)> sorter;  // on the lines
    bool passes;
  };
  auto lines = [](const std::vector<User>& users) {
    std::vector<std::string> out;
    for (const User& user : users) out.push_back(workLine(user));
    return out;
  };
  const std::vector<Case> cases = {
      {"smallest first", &shared,
       [](std::vector<std::string> l) {
         std::stable_sort(l.begin(), l.end(), [](const std::string& a, const std::string& b) {
           return a.substr(0, 5) < b.substr(0, 5);
         });
         return l;
       },
       false},
      {"no sorter", &ordered, [](std::vector<std::string> l) { return l; }, false},
      {"top line left out", &shared,
       [](std::vector<std::string> l) {
         std::stable_sort(l.begin(), l.end(), [](const std::string& a, const std::string& b) {
           return a.substr(0, 5) > b.substr(0, 5);
         });
         l.erase(l.begin());
         return l;
       },
       false},
      {"a line of its own on top", &shared,
       [&](std::vector<std::string> l) {
         std::stable_sort(l.begin(), l.end(), [](const std::string& a, const std::string& b) {
           return a.substr(0, 5) > b.substr(0, 5);
         });
         l.insert(l.begin(), workLine(own));
         return l;
       },
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestRun t;
    writeFile(t.path("USERTEMP.PRN"), workFile(*c.board));
    t.commands.action = [&](const std::string& command, Location) {
      if (command != kCommands[0]) return sortWorkFile(t.path("USERTEMP.PRN"), command);
      std::string sorted;
      for (const std::string& line : c.sorter(lines(*c.board))) sorted += line;
      writeFile(t.path("USERTEMP.PRN"), sorted);
    };
    const users::ScanTops tops = scannedTops(t);
    if (c.passes) {
      t.rankings = buildRankings(t.files, t.screen, t.commands, tops);
      EXPECT_EQ(t.rankings[kTopCallers][0].nameText, entryOf(own, 1).nameText);
      continue;
    }
    try {
      t.rankings = buildRankings(t.files, t.screen, t.commands, tops);
      ADD_FAILURE() << "expected Illegal function call";
    } catch (const RunFailure& failure) {
      EXPECT_EQ(failure.code(), FailureCode::kIllegalFunctionCall);
      EXPECT_EQ(failure.location(), loc::rankPass(1, loc::kPassCheck));
    }
    EXPECT_EQ(t.commands.commands.size(), 1u);
    EXPECT_EQ(std::count(t.sink.log.begin(), t.sink.log.end(), '\n'), 20);
  }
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
    // Number 1 holds the version the sort replaces: the scan's, then each read-back.
    EXPECT_TRUE(t.files.isOpen(1)) << command;
    EXPECT_FALSE(t.files.isOpen(2)) << command;
    EXPECT_FALSE(t.files.isOpen(3)) << command;
    if (pass == 1) {
      EXPECT_EQ(readFile(t.path("USERTEMP.PRN")), workFile(scanned));
    }
    // Twenty new lines, so a handle that was not reopened would meet the end.
    for (int k = 0; k < 20; ++k) {
      written[pass].push_back({pass * 100 - k, pass * 200 - k, pass * 300 - k,
                               "Pass " + std::to_string(pass) + " line " + std::to_string(k)});
    }
    writeFile(t.path("USERTEMP.PRN"), workFile(written[pass]));
  };
  // The sorter here writes lines of its own, below the scan's: no top keys to reach.
  t.rankings = buildRankings(t.files, t.screen, t.commands, users::ScanTops{});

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
  // Longest first: each key is a prefix of the one above it, so the file is
  // in order for every pass (a key cut short ranks below the whole one).
  const std::vector<Case> cases = {
      {108, "12345", "23456", "34567", "Abcdefghijklmnopqrst"},
      {62, "12345", "23456", "34567", "Abcdefghijklmnopqrst"},
      {61, "12345", "23456", "34567", "Abcdefghijklmnopqrs"},
      {43, "12345", "23456", "34567", "A"},
      {42, "12345", "23456", "34567", ""},
      {30, "12345", "23456", "3", ""},
      {29, "12345", "23456", "", ""},
      {18, "12345", "234", "", ""},
      {16, "12345", "2", "", ""},
      {15, "12345", "", "", ""},
      {3, "123", "", "", ""},
      {0, "", "", "", ""},
  };
  const std::string full = workLine({12345, 23456, 34567, "Abcdefghijklmnopqrstuvwxyz01234"});
  const std::size_t first = 20 - cases.size();  // whole lines before the cases
  std::string bytes;
  for (std::size_t k = 0; k < first; ++k) bytes += full;
  for (const Case& c : cases) bytes += full.substr(0, c.length) + "\r\n";
  TestRun t;
  writeFile(t.path("USERTEMP.PRN"), bytes);
  t.rankings = buildRankings(t.files, t.screen, t.commands, scannedTops(t));

  for (std::size_t k = first; k < 20; ++k) {
    const Case& c = cases[k - first];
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
  for (std::size_t k = 0; k < first; ++k) pass1 += "Abcdefghijklmnopqrst12345\n";
  for (const Case& c : cases) pass1 += std::string(c.name) + c.calls + "\n";
  EXPECT_EQ(t.sink.log.substr(0, pass1.size()), pass1);
}

TEST(BuildRankings, ControlBytesAreBlankedOnScreenButKeptInTheTable) {
  std::vector<User> users = orderedUsers();
  const std::string name = "\x1b[5mEve\x07\x7f\t\x01\xe9z";  // CP437 0xE9 is shown as it is
  users[0] = {99999, 99999, 99999, name};                    // first in every pass
  std::string bytes = workFile(users);
  bytes[2] = '\x1b';  // a control byte inside the calls columns
  TestRun t;
  writeFile(t.path("USERTEMP.PRN"), bytes);
  t.rankings = buildRankings(t.files, t.screen, t.commands, scannedTops(t));

  const std::string stored = name + std::string(20 - name.size(), ' ');
  EXPECT_EQ(t.rankings[ranking::kTopCallers][0].nameText, stored);
  EXPECT_EQ(t.rankings[ranking::kTopCallers][0].countText,
            "99\x1b"
            "99");
  EXPECT_EQ(t.rankings[ranking::kTopDownloaders][0].nameText, stored);
  const std::string shown = " [5mEve    \xe9z" + std::string(20 - name.size(), ' ');
  const std::size_t echoLength = 26;  // every echo line here: 20 + 5 + the line end
  EXPECT_EQ(t.sink.log.substr(0, echoLength), shown + "99 99\n");
  EXPECT_EQ(t.sink.log.substr(40 * echoLength, echoLength), shown + "99999\n");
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
  const std::vector<User> users = orderedUsers();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TestRun t;
    writeFile(t.path("USERTEMP.PRN"), workFile(users));
    const std::vector<User> left(users.begin(), users.begin() + c.goodLines);
    t.commands.action = [&](const std::string& command, Location) {
      if (command != kCommands[c.pass - 1]) return;
      if (c.removed) {
        std::filesystem::remove(t.path("USERTEMP.PRN"));
      } else {
        writeFile(t.path("USERTEMP.PRN"), workFile(left) + c.tail);
      }
    };
    try {
      t.rankings = buildRankings(t.files, t.screen, t.commands, scannedTops(t));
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

// Where the twenty lines a pass read first break its order: greatest key first
// by unsigned bytes, a key cut short by its line's end below every byte, ties
// in any order, the bytes outside the key not looked at.
TEST(SortOrder, FirstOutOfOrderComparesKeysAsTheSorterDoes) {
  struct Case {
    std::string what;
    std::vector<std::string> lines;
    std::size_t countColumn;
    std::size_t want;  // the first line out of order, from 1; 0 for none
  };
  std::vector<std::string> descending;
  for (int k = 20; k >= 1; --k) descending.push_back(rightJustified(k, 5) + "  x");
  std::vector<Case> cases = {
      {"in order", descending, 1, 0},
      {"all equal", std::vector<std::string>(20, "  100"), 1, 0},
      {"ties among others", {"    9", "    9", "    5", "    5", "    5", "    1"}, 1, 0},
      {"bytes after the key", {"    1zzz", "    1aaa", "    1zzz"}, 1, 0},
      {"shorter and shorter", {"12345", "1234", "12", "1", ""}, 1, 0},
      {"a short line above a longer one", {"12", "1234"}, 1, 2},
      {"an empty line above any other", {"", " "}, 1, 2},
      {"past the end is below byte 0", {"    \x01", std::string("    \x00", 5), "    "}, 1, 0},
      {"byte 0 above past the end", {"    ", std::string("    \x00", 5)}, 1, 2},
      {"bytes from 128 above the rest", {"\xff", "\x80", "\x7f", "A", "9", " ", "\x01"}, 1, 0},
      {"byte 127 above byte 128", {"\x7f", "\x80"}, 1, 2},
      {"byte 128 above byte 255", {"    \x80", "    \xff"}, 1, 2},
      {"pass 2 reads columns 16-20",
       {std::string(15, ' ') + "    2", std::string(15, '9') + "    1"},
       16,
       0},
      {"pass 2 out of order",
       {std::string(15, '9') + "    1", std::string(15, ' ') + "    2"},
       16,
       2},
      {"pass 3 reads columns 30-34",
       {std::string(29, '0') + "  300", std::string(29, '9') + "  200"},
       30,
       0},
      {"pass 3 key cut short",
       {std::string(29, ' ') + "  3", std::string(29, ' ') + "  30"},
       30,
       2},
      {"one line", {"    1"}, 1, 0},
  };
  for (std::size_t k = 1; k < descending.size(); ++k) {
    std::vector<std::string> swapped = descending;
    std::swap(swapped[k - 1], swapped[k]);
    cases.push_back({"lines " + std::to_string(k) + " and " + std::to_string(k + 1) + " swapped",
                     swapped, 1, k + 1});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(firstOutOfOrder(c.lines, c.countColumn), c.want);
  }
}

// A sorter that leaves its pass's lines out of order (here the last two
// swapped): the pass echoes all twenty, then stops the run at 0005:00p5. The
// work file stays as the sorter left it.
TEST(BuildRankings, AnOutOfOrderPassStopsAfterItsEchoLines) {
  const std::vector<User> users = orderedUsers();
  std::vector<User> swapped = users;
  std::swap(swapped[18], swapped[19]);
  for (int pass = 1; pass <= 3; ++pass) {
    SCOPED_TRACE("pass " + std::to_string(pass));
    TestRun t;
    writeFile(t.path("USERTEMP.PRN"), workFile(users));
    t.commands.action = [&](const std::string& command, Location) {
      if (command == kCommands[pass - 1]) writeFile(t.path("USERTEMP.PRN"), workFile(swapped));
    };
    try {
      t.rankings = buildRankings(t.files, t.screen, t.commands, scannedTops(t));
      ADD_FAILURE() << "expected Illegal function call";
    } catch (const RunFailure& failure) {
      EXPECT_EQ(failure.code(), FailureCode::kIllegalFunctionCall);
      EXPECT_EQ(failure.location(), loc::rankPass(pass, loc::kPassCheck));
    }
    std::string echoes;
    for (int before = 1; before < pass; ++before) {
      for (const User& user : users) echoes += echoOf(entryOf(user, before));
    }
    for (const User& user : swapped) echoes += echoOf(entryOf(user, pass));
    EXPECT_EQ(t.sink.log, echoes);
    EXPECT_EQ(t.commands.commands.size(), static_cast<std::size_t>(pass));
    EXPECT_EQ(readFile(t.path("USERTEMP.PRN")), workFile(swapped));
  }
}

}  // namespace
}  // namespace ranklist::ranking
