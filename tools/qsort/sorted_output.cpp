#include "sorted_output.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "parallel.h"

namespace ranklist::qsort {
namespace {

constexpr std::size_t kLinesPerPart = std::size_t{1} << 16;
constexpr std::size_t kNoChunk = static_cast<std::size_t>(-1);
// How far ahead in the order lines are fetched before they are copied.
constexpr std::size_t kPrefetchLines = 8;

// A run of `order` whose copied lines fit one buffer.
struct Chunk {
  std::size_t first;
  std::size_t last;
};

// Part of a filled buffer: `size` bytes at `direct` in the data, or next in the buffer.
struct Piece {
  const char* direct;
  std::size_t size;
};

struct Slot {
  std::unique_ptr<char[]> bytes;
  std::vector<Piece> pieces;
  std::size_t chunk = kNoChunk;  // the chunk it holds, once filled
};

class Gatherer {
 public:
  Gatherer(std::string_view data, const LineTable& lines, std::span<const std::uint32_t> order,
           const GatherLimits& limits)
      : data_(data), lines_(lines), order_(order), limits_(limits) {}

  // Cuts `order` into chunks; parts plan their own slices, so a chunk never spans two.
  std::vector<Chunk> plan(unsigned threads) const {
    const std::size_t parts = partCount(order_.size(), kLinesPerPart, threads);
    std::vector<std::vector<Chunk>> planned(parts);
    forEachPart(order_.size(), parts, [&](std::size_t part, std::size_t first, std::size_t last) {
      std::size_t begin = first;
      std::size_t copied = 0;
      for (std::size_t k = first; k < last; ++k) {
        if (k + kPrefetchLines < last) {
          __builtin_prefetch(&lines_.starts[order_[k + kPrefetchLines]]);
        }
        const std::size_t size = sizeOf(order_[k]);
        if (size > limits_.directBytes) continue;
        if (copied + size > limits_.chunkBytes && k > begin) {
          planned[part].push_back(Chunk{begin, k});
          begin = k;
          copied = 0;
        }
        copied += size;
      }
      if (last > begin) planned[part].push_back(Chunk{begin, last});
    });
    std::vector<Chunk> chunks;
    for (const std::vector<Chunk>& slice : planned) {
      chunks.insert(chunks.end(), slice.begin(), slice.end());
    }
    return chunks;
  }

  Slot makeSlot() const {
    return Slot{
        std::make_unique_for_overwrite<char[]>(std::max(limits_.chunkBytes, limits_.directBytes)),
        {},
        kNoChunk};
  }

  void fill(Slot& slot, const Chunk& chunk) const {
    // Plain local pointers: GCC drops the prefetches when they read through the members.
    const char* const data = data_.data();
    const std::uint64_t* const starts = lines_.starts.data();
    const std::uint32_t* const order = order_.data();
    slot.pieces.clear();
    std::size_t used = 0;
    for (std::size_t k = chunk.first; k < chunk.last; ++k) {
      // The lines lie scattered over the data; asking for them a little ahead lets the
      // waits for memory overlap.
      if (k + 2 * kPrefetchLines < chunk.last) {
        __builtin_prefetch(&starts[order[k + 2 * kPrefetchLines]]);
      }
      if (k + kPrefetchLines < chunk.last) {
        const char* ahead = data + starts[order[k + kPrefetchLines]];
        __builtin_prefetch(ahead);
        __builtin_prefetch(ahead + 64);
      }
      const char* line = data + starts[order[k]];
      const std::size_t size = starts[order[k] + 1] - starts[order[k]];
      if (size > limits_.directBytes) {
        slot.pieces.push_back(Piece{line, size});
        continue;
      }
      std::memcpy(slot.bytes.get() + used, line, size);
      used += size;
      if (!slot.pieces.empty() && slot.pieces.back().direct == nullptr) {
        slot.pieces.back().size += size;
      } else {
        slot.pieces.push_back(Piece{nullptr, size});
      }
    }
  }

  static void drain(const Slot& slot, const OutputSink& sink) {
    const char* copied = slot.bytes.get();
    for (const Piece& piece : slot.pieces) {
      if (piece.direct != nullptr) {
        sink(piece.direct, piece.size);
      } else {
        sink(copied, piece.size);
        copied += piece.size;
      }
    }
  }

 private:
  std::size_t sizeOf(std::uint32_t line) const {
    return static_cast<std::size_t>(lines_.starts[line + 1] - lines_.starts[line]);
  }

  std::string_view data_;
  const LineTable& lines_;
  std::span<const std::uint32_t> order_;
  GatherLimits limits_;
};

// The helpers fill slots round-robin; chunk c goes to slot c % slots.size() once the
// calling thread has drained the chunk that used it before.
void gatherInParallel(const Gatherer& gatherer, const std::vector<Chunk>& chunks,
                      unsigned helperCount, const OutputSink& sink) {
  std::vector<Slot> slots;
  for (unsigned i = 0; i < 2 * helperCount; ++i) slots.push_back(gatherer.makeSlot());
  std::mutex mutex;
  std::condition_variable changed;
  std::size_t drained = 0;
  bool stop = false;
  std::exception_ptr failure;

  auto helper = [&](std::size_t firstChunk) {
    for (std::size_t c = firstChunk; c < chunks.size(); c += helperCount) {
      Slot& slot = slots[c % slots.size()];
      {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return stop || c < drained + slots.size(); });
        if (stop) return;
      }
      try {
        gatherer.fill(slot, chunks[c]);
      } catch (...) {
        std::lock_guard lock(mutex);
        failure = std::current_exception();
        changed.notify_all();
        return;
      }
      std::lock_guard lock(mutex);
      slot.chunk = c;
      changed.notify_all();
    }
  };

  std::vector<std::thread> helpers;
  auto stopHelpers = [&] {
    {
      std::lock_guard lock(mutex);
      stop = true;
    }
    changed.notify_all();
    for (std::thread& thread : helpers) thread.join();
  };
  try {
    for (unsigned h = 0; h < helperCount; ++h) helpers.emplace_back(helper, h);
    for (std::size_t c = 0; c < chunks.size(); ++c) {
      const Slot& slot = slots[c % slots.size()];
      {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return failure || slot.chunk == c; });
        if (failure) std::rethrow_exception(failure);
      }
      Gatherer::drain(slot, sink);
      std::lock_guard lock(mutex);
      drained = c + 1;
      changed.notify_all();
    }
  } catch (...) {
    stopHelpers();
    throw;
  }
  stopHelpers();
}

}  // namespace

void gatherLines(std::string_view data, const LineTable& lines,
                 std::span<const std::uint32_t> order, unsigned threads, const OutputSink& sink,
                 const GatherLimits& limits) {
  const Gatherer gatherer(data, lines, order, limits);
  const std::vector<Chunk> chunks = gatherer.plan(threads);
  if (threads > 1 && chunks.size() > 1) {
    gatherInParallel(gatherer, chunks,
                     static_cast<unsigned>(std::min<std::size_t>(threads - 1, chunks.size())),
                     sink);
  } else {
    Slot slot = gatherer.makeSlot();
    for (const Chunk& chunk : chunks) {
      gatherer.fill(slot, chunk);
      Gatherer::drain(slot, sink);
    }
  }
  const std::uint64_t tail = lines.tailStart();
  if (tail != data.size()) sink(data.data() + tail, data.size() - tail);
}

}  // namespace ranklist::qsort
