// The bundled sorter's core on work files of sample boards: cutting the lines, ordering them
// on one pass's key, and gathering the sorted lines, each on one thread and on eight (the
// most the sorter starts). Each pass sorts what the pass before it left, as in a run.

#include <benchmark/benchmark.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bench_data.h"
#include "line_table.h"
#include "sort_core.h"
#include "sort_key.h"
#include "sorted_output.h"

namespace ranklist::bench {
namespace {

// The three passes' keys: "/-1:5", "/-16:5", "/-30:5".
const std::array<qsort::Key, 3> kPassKeys = {{{0, 5, qsort::Direction::kDescending},
                                              {15, 5, qsort::Direction::kDescending},
                                              {29, 5, qsort::Direction::kDescending}}};

// The work file as pass `pass` (0-2) finds it: scan order, then each earlier pass's order.
const std::string& passInput(std::size_t records, std::size_t pass) {
  static std::map<std::pair<std::size_t, std::size_t>, std::string> built;
  if (pass == 0) return sampleWorkFile(records);
  std::string& text = built[{records, pass}];
  if (text.empty()) {
    const std::string& before = passInput(records, pass - 1);
    text = qsort::sortedText(before, std::span(&kPassKeys[pass - 1], 1));
  }
  return text;
}

void setSizes(benchmark::State& state, std::string_view text) {
  const auto lines = static_cast<std::int64_t>(qsort::splitLines(text).count());
  state.SetItemsProcessed(state.iterations() * lines);
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}

// Args: records, threads.
void splitWorkFile(benchmark::State& state) {
  const std::string& text = passInput(static_cast<std::size_t>(state.range(0)), 0);
  const auto threads = static_cast<unsigned>(state.range(1));
  for (auto _ : state) benchmark::DoNotOptimize(qsort::splitLines(text, threads));
  setSizes(state, text);
}
BENCHMARK(splitWorkFile)
    ->ArgsProduct({{100'000, 1'000'000}, {1, 8}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Args: records, pass (1-3), threads. The lines are cut once, outside the timing.
void sortPass(benchmark::State& state) {
  const auto pass = static_cast<std::size_t>(state.range(1));
  const std::string& text = passInput(static_cast<std::size_t>(state.range(0)), pass - 1);
  const auto threads = static_cast<unsigned>(state.range(2));
  const qsort::LineTable lines = qsort::splitLines(text, threads);
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        qsort::sortLines(text, lines, std::span(&kPassKeys[pass - 1], 1), threads));
  }
  setSizes(state, text);
}
BENCHMARK(sortPass)
    ->Args({500, 1, 1})
    ->Args({100'000, 1, 1})
    ->Args({100'000, 1, 8})
    ->Args({1'000'000, 1, 1})
    ->Args({1'000'000, 1, 8})
    ->Args({1'000'000, 2, 8})
    ->Args({1'000'000, 3, 8})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// Args: records, threads. Copies the sorted lines of pass 1 into one output buffer, as the
// sorter hands them to its replacement file.
void gatherSortedLines(benchmark::State& state) {
  const std::string& text = passInput(static_cast<std::size_t>(state.range(0)), 0);
  const auto threads = static_cast<unsigned>(state.range(1));
  const qsort::LineTable lines = qsort::splitLines(text, threads);
  const qsort::BigVector<std::uint32_t> order =
      qsort::sortLines(text, lines, std::span(&kPassKeys[0], 1), threads);
  auto out = std::make_unique<char[]>(text.size());
  for (auto _ : state) {
    std::size_t filled = 0;
    qsort::gatherLines(text, lines, order, threads, [&](const char* bytes, std::size_t size) {
      std::memcpy(out.get() + filled, bytes, size);
      filled += size;
    });
    benchmark::DoNotOptimize(out.get());
  }
  setSizes(state, text);
}
BENCHMARK(gatherSortedLines)
    ->ArgsProduct({{100'000, 1'000'000}, {1, 8}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

}  // namespace
}  // namespace ranklist::bench
