// Building work lines: the print-zone line of one record, and the scan's per-record work
// (the three tests, then the line) over a stretch of a sample board.

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "bench_data.h"
#include "users/user_record.h"
#include "users/work_file_format.h"
#include "users/work_line.h"

namespace ranklist::bench {
namespace {

constexpr std::size_t kRecordTable = 4096;

void appendWorkLines(benchmark::State& state) {
  std::vector<users::UserRecord> records;
  for (const users::UserRecord& record : sampleRecords(kRecordTable)) {
    if (users::qualifies(record, kExcludedName)) records.push_back(record);
  }
  std::string line;
  line.reserve(2 * users::kWorkLineLength);
  for (auto _ : state) {
    for (const users::UserRecord& record : records) {
      line.clear();
      users::appendWorkLine(line, record);
      benchmark::DoNotOptimize(line.data());
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(records.size()));
}
BENCHMARK(appendWorkLines);

// A name with control bytes moves the columns after it; the line is built the same way.
void appendWorkLineWithControlBytes(benchmark::State& state) {
  users::UserRecord record = sampleRecords(2)[1];
  record.bytes[3] = 13;
  record.bytes[7] = 9;
  std::string line;
  line.reserve(2 * users::kWorkLineLength);
  for (auto _ : state) {
    line.clear();
    users::appendWorkLine(line, record);
    benchmark::DoNotOptimize(line.data());
  }
}
BENCHMARK(appendWorkLineWithControlBytes);

// What the scan does per record once it is read: test it, build its line, collect it.
void qualifyAndAppend(benchmark::State& state) {
  const std::vector<users::UserRecord> records = sampleRecords(kRecordTable);
  std::string out;
  out.reserve(records.size() * users::kWorkLineLength);
  for (auto _ : state) {
    out.clear();
    for (const users::UserRecord& record : records) {
      if (users::qualifies(record, kExcludedName)) users::appendWorkLine(out, record);
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(records.size()));
}
BENCHMARK(qualifyAndAppend);

}  // namespace
}  // namespace ranklist::bench
