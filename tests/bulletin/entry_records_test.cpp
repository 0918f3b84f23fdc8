// Each printed entry's record, found again by its work line: two users of one name told
// apart by record order, a stored count above 32767 given as stored, names the work line
// changes (a byte 0 the read-back drops), and entries no record makes.
#include "bulletin/entry_records.h"

#include <gtest/gtest.h>

#include <cstring>

#include "bulletin/json_data.h"
#include "ranking/sort_pass.h"
#include "runtime/locations.h"
#include "test_support.h"
#include "users/work_line.h"

namespace ranklist::bulletin {
namespace {

using ranklist::testing::TestRun;
using ranklist::testing::writeFile;

users::UserRecord userRecord(std::string_view name, std::uint16_t calls, std::uint16_t uploads,
                             std::uint16_t downloads) {
  users::UserRecord record;
  record.bytes.fill(' ');
  std::memcpy(record.bytes.data() + users::kNameOffset, name.data(), name.size());
  const auto put = [&](std::size_t offset, std::uint16_t value) {
    record.bytes[offset] = static_cast<char>(value & 0xFF);
    record.bytes[offset + 1] = static_cast<char>(value >> 8);
  };
  put(users::kCallsOffset, calls);
  put(users::kUploadsOffset, uploads);
  put(users::kDownloadsOffset, downloads);
  return record;
}

// The rankings as a sort by each pass's key would leave them, from the work lines of the
// records that qualify (against "Sysop"), read back as the ranking reads them; the pass's
// greatest first, equal keys in record order.
ranking::Rankings rankingsOf(const std::vector<users::UserRecord>& records) {
  std::vector<std::string> lines;
  for (const users::UserRecord& record : records) {
    if (!users::qualifies(record, "Sysop")) continue;
    std::string line;
    users::appendWorkLine(line, record);
    line.resize(line.size() - 2);
    std::erase(line, '\0');
    lines.push_back(line);
  }
  ranking::Rankings rankings;
  for (const ranking::SortPass& pass : ranking::kSortPasses) {
    std::vector<std::string> sorted = lines;
    std::stable_sort(sorted.begin(), sorted.end(), [&](const std::string& a, const std::string& b) {
      return ranking::sortKey(a, pass.countColumn) > ranking::sortKey(b, pass.countColumn);
    });
    for (int k = 0; k < ranking::kRankedEntries; ++k) {
      rankings[pass.table][k] = ranking::cutEntry(sorted[k], pass.countColumn);
    }
  }
  return rankings;
}

std::vector<users::UserRecord> board() {
  std::vector<users::UserRecord> records;
  for (int k = 0; k < 30; ++k) {
    records.push_back(userRecord("Caller " + std::to_string(k), 100 + k, 10 + k, 1000 + k));
  }
  records[3] = userRecord("Twin", 500, 1, 1);                        // record 4
  records[7] = userRecord("Twin", 500, 1, 1);                        // record 8, the same line
  records[9] = userRecord("Big", 1, 40000, 1);                       // record 10: reads -25536
  records[12] = userRecord(std::string("Nul\0Name", 8), 400, 1, 1);  // record 13
  records[14] = userRecord("Sysop", 9000, 9000, 9000);               // left out
  return records;
}

TEST(EntryRecords, FoundByWorkLineInRecordOrder) {
  const std::vector<users::UserRecord> records = board();
  const config::Configuration config{"Board", "Sysop", "BLT5", "USERS.DAT"};
  ranking::Rankings rankings = rankingsOf(records);
  rankings[ranking::kTopCallers][5] = {"A sorter's own", "  999", "  999 A sorter's own"};
  EntryMatcher matcher(config, rankings);
  for (std::size_t k = 0; k < records.size(); ++k) matcher.offer(records[k], k + 1);
  const EntryRecords& found = matcher.found();

  const auto& calls = found[ranking::kTopCallers];
  ASSERT_TRUE(calls[0] && calls[1] && calls[2]);
  EXPECT_EQ(calls[0]->number, 4u);  // the twins, in record order
  EXPECT_EQ(calls[1]->number, 8u);
  EXPECT_EQ(calls[2]->number, 13u);  // found though the read-back lost its byte 0
  EXPECT_EQ(calls[0]->stored, 500);
  EXPECT_FALSE(calls[5]) << "an entry no record makes";
  EXPECT_EQ(calls[3]->number, 30u);
  EXPECT_EQ(calls[3]->stored, 129);

  // Uploads by the digits the bulletin shows: 40000 reads -25536 and ranks as 25536.
  const auto& uploads = found[ranking::kTopUploaders];
  ASSERT_TRUE(uploads[0]);
  EXPECT_EQ(uploads[0]->number, 10u);
  EXPECT_EQ(uploads[0]->stored, 40000);
  EXPECT_EQ(rankings[ranking::kTopUploaders][0].countText, "25536");
  for (const auto& table : found) {
    for (const auto& entry : table) EXPECT_FALSE(entry && entry->number == 15u) << "the sysop";
  }
}

// Read from the user file through the file table, closed again after; the data then gives
// ids, full names and stored counts beside what it gave before.
TEST(EntryRecords, ReadFromTheUserFileIntoTheData) {
  TestRun t;
  const std::vector<users::UserRecord> records = board();
  std::string file;
  for (const users::UserRecord& record : records) file.append(record.bytes.data(), 128);
  writeFile(t.path("USERS.DAT"), file);
  t.config = {"Board", "Sysop", "BLT5", "USERS.DAT"};
  const ranking::Rankings rankings = rankingsOf(records);
  const EntryRecords found = findEntryRecords(t.files, t.config, rankings);
  EXPECT_FALSE(t.files.isOpen(3));
  const std::string json =
      jsonData("Board", {2026, 12, 23}, {{2026, 12, 23}, 23, 59, 59, -330}, rankings, found);
  EXPECT_NE(json.find("\"generated\": \"2026-12-23T23:59:59-05:30\""), std::string::npos);
  EXPECT_NE(json.find("\"uploads\": [\n    {\"rank\": 1, \"id\": 10, \"name\": \"Big\", "
                      "\"full_name\": \"Big\", \"count_text\": \"25536\", \"count\": 25536, "
                      "\"stored_count\": 40000}"),
            std::string::npos)
      << json;
  EXPECT_NE(json.find("{\"rank\": 2, \"id\": 8, \"name\": \"Twin\""), std::string::npos);
}

TEST(EntryRecords, TheFullNameIsTheWholeField) {
  const std::vector<users::UserRecord> records = {
      userRecord("A name longer than twenty bytes", 5, 5, 5)};
  std::vector<users::UserRecord> many(20, userRecord("Other", 1, 1, 1));
  many.insert(many.begin(), records.begin(), records.end());
  const ranking::Rankings rankings = rankingsOf(many);
  const std::string json = jsonData("B", {2026, 12, 23}, {}, rankings, {});
  EXPECT_NE(json.find("\"name\": \"A name longer than t\", \"full_name\": \"A name longer than "
                      "twenty bytes\""),
            std::string::npos)
      << json;
}

}  // namespace
}  // namespace ranklist::bulletin
