// The text-line reader: the configuration's four lines, the twenty lines each ranking pass
// reads back, and the raw line rate over a whole work file.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "bench_data.h"
#include "platform/text_line.h"

namespace ranklist::bench {
namespace {

constexpr Location kBenchLocation{0xBE, 1};

platform::TextLineReader readerOver(std::string_view text) {
  return platform::TextLineReader(std::make_unique<platform::MemorySource>(text));
}

void readConfiguration(benchmark::State& state) {
  const std::string text = "Bench Board\r\nSysop\r\nBLT5\r\nUSERS.DAT\r\n";
  for (auto _ : state) {
    platform::TextLineReader reader = readerOver(text);
    for (int line = 0; line < 4; ++line) benchmark::DoNotOptimize(reader.readLine(kBenchLocation));
  }
}
BENCHMARK(readConfiguration);

// One ranking pass's read-back: a fresh reader (its read-ahead buffer included) and the
// first twenty lines of a large work file.
void readTwentyWorkLines(benchmark::State& state) {
  const std::string& text = sampleWorkFile(100'000);
  for (auto _ : state) {
    platform::TextLineReader reader = readerOver(text);
    for (int line = 0; line < 20; ++line) benchmark::DoNotOptimize(reader.readLine(kBenchLocation));
  }
}
BENCHMARK(readTwentyWorkLines);

// Every line of a work file of range(0) records.
void readWholeWorkFile(benchmark::State& state) {
  const std::string& text = sampleWorkFile(static_cast<std::size_t>(state.range(0)));
  const auto lines = static_cast<std::int64_t>(std::count(text.begin(), text.end(), '\n'));
  for (auto _ : state) {
    platform::TextLineReader reader = readerOver(text);
    for (std::int64_t line = 0; line < lines; ++line) {
      benchmark::DoNotOptimize(reader.readLine(kBenchLocation));
    }
  }
  state.SetItemsProcessed(state.iterations() * lines);
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(readWholeWorkFile)->Arg(500)->Arg(100'000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace ranklist::bench
