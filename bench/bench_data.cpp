/*
 * Turns generated user records into benchmark input, either as raw records or as the joined work
 * lines of those that qualify, the latter cached by record count.
 */
#include "bench_data.h"

#include <cstdint>
#include <cstring>
#include <map>
#include <span>

#include "user_generator.h"
#include "users/work_file_format.h"
#include "users/work_line.h"

namespace ranklist::bench {

std::vector<users::UserRecord> sampleRecords(std::size_t count) {
  const mkusers::UserGenerator generator;
  std::vector<users::UserRecord> records(count);
  for (std::size_t i = 0; i < count; ++i) {
    const mkusers::Record bytes = generator.record(i);
    std::memcpy(records[i].bytes.data(), bytes.data(), bytes.size());
  }
  return records;
}

const std::string& sampleWorkFile(std::size_t records) {
  // Benchmarks run one at a time, so the cache needs no lock.
  static std::map<std::size_t, std::string> built;
  // A new size starts as an empty string, which marks it as not built yet. Map entries stay put
  // when other sizes are added, so references returned earlier remain valid.
  std::string& text = built[records];
  if (!text.empty() || records == 0) return text;
  const mkusers::UserGenerator generator;
  text.reserve(records * users::kWorkLineLength);
  users::UserRecord record;
  for (std::size_t i = 0; i < records; ++i) {
    // The one record is overwritten on each round, so only the text grows with the count.
    generator.fill(i,
                   std::span<std::uint8_t, mkusers::kRecordSize>(
                       reinterpret_cast<std::uint8_t*>(record.bytes.data()), mkusers::kRecordSize));
    if (users::qualifies(record, kExcludedName)) users::appendWorkLine(text, record);
  }
  return text;
}

}  // namespace ranklist::bench
