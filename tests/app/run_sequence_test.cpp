#include "app/run_sequence.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "app/failure_stop.h"
#include "test_support.h"

namespace ranklist::app {
namespace {

using ranklist::testing::FakeCommandRunner;
using ranklist::testing::FakeStopOutput;
using ranklist::testing::FixedClock;
using ranklist::testing::readFile;
using ranklist::testing::RecordingSink;
using ranklist::testing::ScratchDir;
using ranklist::testing::sortWorkFile;
using ranklist::testing::writeFile;

constexpr int kUsers = 40;

struct Board {
  std::vector<std::string> names;
  std::vector<std::array<std::uint16_t, 3>> counts;  // calls, uploads, downloads as stored

  // The user file of these users: the name, then each count low byte first at its offset.
  std::string userFile() const {
    std::string bytes;
    for (std::size_t r = 0; r < names.size(); ++r) {
      std::string record(128, ' ');
      record.replace(0, names[r].size(), names[r]);
      const std::size_t offsets[] = {48, 124, 122};
      for (std::size_t c = 0; c < 3; ++c) {
        record[offsets[c]] = static_cast<char>(counts[r][c] & 0xFF);
        record[offsets[c] + 1] = static_cast<char>(counts[r][c] >> 8);
      }
      bytes += record;
    }
    return bytes;
  }
};

// A week of nights on a board of 40 callers: every night each calls a few times; night 3
// gives record 5 to a new caller, night 4 the sysop resets record 7's calls, night 5 takes
// record 9's uploads past 32767.
std::vector<Board> aWeekOfNights() {
  std::mt19937 random(31);
  Board board;
  for (int r = 0; r < kUsers; ++r) {
    board.names.push_back("CALLER " + std::to_string(100 + r));
    board.counts.push_back({static_cast<std::uint16_t>(random() % 300),
                            static_cast<std::uint16_t>(random() % 50),
                            static_cast<std::uint16_t>(random() % 90)});
  }
  board.counts[9][1] = 32700;
  std::vector<Board> nights = {board};
  for (int night = 1; night < 8; ++night) {
    for (auto& counts : board.counts) {
      for (std::uint16_t& count : counts) count = static_cast<std::uint16_t>(count + random() % 9);
    }
    if (night == 3) {
      board.names[5] = "ZED THE NEWCOMER";
      board.counts[5] = {3, 1, 1};
    }
    if (night == 4) board.counts[7][0] = 2;
    if (night == 5) board.counts[9][1] = 40000;
    nights.push_back(board);
  }
  return nights;
}

std::uint16_t expectedGain(const Board& now, const Board* then, std::size_t r, std::size_t c) {
  if (!then || then->names[r] != now.names[r]) return now.counts[r][c];
  const std::uint16_t a = now.counts[r][c], b = then->counts[r][c];
  return a >= b ? static_cast<std::uint16_t>(a - b) : a;
}

// The period table of `c` in the JSON's layout, from the two user files alone.
std::string expectedPeriodTable(const Board& now, const Board& then, std::size_t c) {
  std::vector<std::size_t> order(now.names.size());
  for (std::size_t r = 0; r < order.size(); ++r) order[r] = r;
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return expectedGain(now, &then, a, c) > expectedGain(now, &then, b, c);
  });
  std::string text;
  for (std::size_t k = 0; k < 15; ++k) {
    text += (k == 0 ? "\n        " : ",\n        ");
    text += "{\"rank\": " + std::to_string(k + 1) + ", \"name\": \"" + now.names[order[k]] +
            "\", \"gain\": " + std::to_string(expectedGain(now, &then, order[k], c)) + "}";
  }
  return text + "\n      ]";
}

class RunSequenceHistory : public ::testing::Test {
 protected:
  // One night's run on `date` with --json and --history --period 7; the failure, if any.
  std::optional<RunFailure> night(const Board& board, platform::Date date, bool sorts = true,
                                  const std::string& historyPath = "HISTORY") {
    writeFile(dir.path() + "/USERS.DAT", board.userFile());
    platform::FileTable files{dir.path()};
    RecordingSink sink;
    platform::Screen screen{&sink};
    FixedClock clock{date};
    FakeCommandRunner commands;
    if (sorts) {
      commands.action = [&](const std::string& command, Location) {
        sortWorkFile(dir.path() + "/USERTEMP.PRN", command);
      };
    }
    RunNotes notes;
    try {
      runBulletinGenerator(files, screen, clock, commands, {std::nullopt, std::string("top.json"), std::nullopt},
                           history::HistoryRequest{historyPath, 7, std::string("WEEK")}, notes);
    } catch (const RunFailure& failure) {
      FakeStopOutput stop;
      failStop(failure, files, screen, stop, "");
      return failure;
    }
    return std::nullopt;
  }

  std::string json() const { return readFile(dir.path() + "/top.json"); }

  void SetUp() override {
    writeFile(dir.path() + "/RANKLIST.CFG", "Week Board\r\nSysop\r\nBLT5\r\nUSERS.DAT\r\n");
  }

  ScratchDir dir;
};

TEST_F(RunSequenceHistory, AWeekOfNightsGivesThePeriodAndMovementOfTheUserFilesAlone) {
  const std::vector<Board> nights = aWeekOfNights();
  for (int n = 0; n < 8; ++n) {
    ASSERT_FALSE(night(nights[n], {2027, 1, 1 + n})) << "night " << n;
  }
  const std::string data = json();
  // Period 7 on 2027-01-08: counted from the snapshot of 2027-01-01, the first night.
  EXPECT_NE(data.find("\"days\": 7,\n      \"since_iso\": \"2027-01-01\""), std::string::npos);
  const char* keys[] = {"calls", "uploads", "downloads"};
  for (std::size_t c = 0; c < 3; ++c) {
    const std::string table =
        "\"" + std::string(keys[c]) + "\": [" + expectedPeriodTable(nights[7], nights[0], c);
    EXPECT_NE(data.find(table), std::string::npos) << keys[c] << ":\n" << table << "\n" << data;
  }
  // The period's bulletin: the same tables in the bulletin's layout, the title naming them.
  const std::string week = readFile(dir.path() + "/WEEK");
  EXPECT_NE(week.find(" Top User Bulletin  (7 days from 01-01-2027)\r\n"), std::string::npos);
  std::vector<std::size_t> order(kUsers);
  for (std::size_t r = 0; r < order.size(); ++r) order[r] = r;
  std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
    return expectedGain(nights[7], &nights[0], a, 0) > expectedGain(nights[7], &nights[0], b, 0);
  });
  for (std::size_t k = 0; k < 15; ++k) {
    std::string row = nights[7].names[order[k]];
    row.resize(20, ' ');
    const std::string gain = std::to_string(expectedGain(nights[7], &nights[0], order[k], 0));
    row += std::string(5 - gain.size(), ' ') + gain + "\xB3 ";
    EXPECT_NE(week.find("\r\n" + row), std::string::npos) << row;
  }
  EXPECT_NE(readFile(dir.path() + "/WEEKC").find("(7 days from 01-01-2027)"), std::string::npos);
  // Record 9's uploads went past 32767: his gain is the number it is, and the greatest.
  const int past = nights[7].counts[9][1] - nights[0].counts[9][1];
  EXPECT_GT(nights[7].counts[9][1], 32767);
  EXPECT_NE(data.find("\"uploads\": [\n        {\"rank\": 1, \"name\": \"CALLER 109\", \"gain\": " +
                      std::to_string(past) + "}"),
            std::string::npos);
  // The movement of the first calls entry, from the files of the last two nights.
  const std::size_t first = data.find("\"calls\": [\n    {\"rank\": 1, \"id\": ");
  ASSERT_NE(first, std::string::npos);
  const std::size_t nameAt =
      data.find("\"name\": \"", first) + std::string("\"name\": \"").size();
  const std::string name = data.substr(nameAt, data.find('"', nameAt) - nameAt);
  const std::size_t r = static_cast<std::size_t>(
      std::find(nights[7].names.begin(), nights[7].names.end(), name) - nights[7].names.begin());
  ASSERT_LT(r, nights[7].names.size());
  int previousRank = 1;
  for (std::size_t v = 0; v < nights[6].names.size(); ++v) {
    const auto a = nights[6].counts[v][0], b = nights[6].counts[r][0];
    if (a > b || (a == b && v < r)) ++previousRank;
  }
  const std::string movement = previousRank == 1 ? "same" : "up";
  EXPECT_NE(data.find("\"calls\": [\n      {\"rank\": 1, \"movement\": \"" + movement +
                      "\", \"previous_rank\": " + std::to_string(previousRank) + ", \"gain\": " +
                      std::to_string(expectedGain(nights[7], &nights[6], r, 0)) + "}"),
            std::string::npos)
      << data;
}

TEST_F(RunSequenceHistory, ASecondRunTheSameNightCountsFromTheSameSnapshots) {
  const std::vector<Board> nights = aWeekOfNights();
  ASSERT_FALSE(night(nights[0], {2027, 1, 1}));
  ASSERT_FALSE(night(nights[1], {2027, 1, 2}));
  const std::string once = json();
  const std::string history = readFile(dir.path() + "/HISTORY");
  ASSERT_FALSE(night(nights[1], {2027, 1, 2}));
  EXPECT_EQ(json(), once);
  EXPECT_EQ(readFile(dir.path() + "/HISTORY"), history);
}

TEST_F(RunSequenceHistory, AFailedRunOrADamagedHistoryLeavesHistoryAndBulletinsAsTheyWere) {
  const std::vector<Board> nights = aWeekOfNights();
  ASSERT_FALSE(night(nights[0], {2027, 1, 1}));
  const std::string history = readFile(dir.path() + "/HISTORY");
  const std::string bulletin = readFile(dir.path() + "/BLT5");
  const std::string data = json();
  // No sorter: the rankings' check stops the run after the history could have been read.
  const std::optional<RunFailure> unsorted = night(nights[1], {2027, 1, 2}, false);
  ASSERT_TRUE(unsorted);
  EXPECT_EQ(readFile(dir.path() + "/HISTORY"), history);
  // The data cannot be written (a folder has its name): the run stops after the page.
  std::filesystem::remove(dir.path() + "/top.json");
  std::filesystem::create_directory(dir.path() + "/top.json");
  ASSERT_TRUE(night(nights[1], {2027, 1, 2}));
  EXPECT_EQ(readFile(dir.path() + "/HISTORY"), history);
  EXPECT_EQ(readFile(dir.path() + "/BLT5"), bulletin);
  std::filesystem::remove(dir.path() + "/top.json");
  writeFile(dir.path() + "/top.json", data);
  // A history with a byte changed: Device I/O error, and nothing of the night in place.
  std::string damaged = history;
  damaged[damaged.size() / 2] ^= 0x20;
  writeFile(dir.path() + "/HISTORY", damaged);
  const std::optional<RunFailure> refused = night(nights[1], {2027, 1, 2});
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->code(), FailureCode::kDeviceIoError);
  EXPECT_EQ(readFile(dir.path() + "/HISTORY"), damaged);
  EXPECT_EQ(readFile(dir.path() + "/BLT5"), bulletin);
  EXPECT_EQ(json(), data);
  // An empty file is no history to start afresh on.
  writeFile(dir.path() + "/HISTORY", "");
  const std::optional<RunFailure> empty = night(nights[1], {2027, 1, 2});
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->code(), FailureCode::kDeviceIoError);
  EXPECT_EQ(readFile(dir.path() + "/HISTORY"), "");
  // A history that is the bulletin or the data is refused before it is read.
  for (const char* name : {"BLT5", "top.json", "USERS.DAT"}) {
    const std::optional<RunFailure> clash = night(nights[1], {2027, 1, 2}, true, name);
    ASSERT_TRUE(clash) << name;
    EXPECT_EQ(clash->code(), FailureCode::kFileAlreadyOpen) << name;
    EXPECT_EQ(clash->location(), (Location{6, 0x12})) << name;
  }
  EXPECT_EQ(readFile(dir.path() + "/BLT5"), bulletin);
  EXPECT_EQ(json(), data);
}

}  // namespace
}  // namespace ranklist::app
