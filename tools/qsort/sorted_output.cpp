#include "sorted_output.h"

#include <algorithm>
#include <array>
#include <condition_variable>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "host.h"
#include "parallel.h"

namespace ranklist::qsort {
namespace {

constexpr std::size_t kLinesPerPart = std::size_t{1} << 16;
// How far ahead in the order lines are fetched before they are copied.
constexpr std::size_t kPrefetchLines = 8;

}  // namespace

SortedLayout::SortedLayout(std::string_view data, const LineTable& lines,
                           std::span<const std::uint32_t> order, unsigned threads,
                           std::size_t pieceBytes)
    : data_(data), lines_(lines), order_(order), pieceBytes_(pieceBytes) {
  // Each part of the order cuts its own pieces, so a piece never spans two parts.
  struct Cut {
    std::size_t first;
    std::uint64_t bytes;
  };
  const std::size_t parts = partCount(order.size(), kLinesPerPart, threads);
  std::vector<std::vector<Cut>> planned(parts);
  forEachPart(order.size(), parts, [&](std::size_t part, std::size_t first, std::size_t last) {
    // Plain local pointers: GCC drops the prefetches when they read through the members.
    const std::uint64_t* const starts = lines.starts.data();
    const std::uint32_t* const sorted = order.data();
    std::vector<Cut>& cuts = planned[part];
    std::uint64_t bytes = 0;
    for (std::size_t k = first; k < last; ++k) {
      if (k + kPrefetchLines < last) __builtin_prefetch(&starts[sorted[k + kPrefetchLines]]);
      const std::uint64_t size = starts[sorted[k] + 1] - starts[sorted[k]];
      // A piece ends before a line that would take it past pieceBytes; a longer line is a
      // piece of its own.
      if (cuts.empty() || bytes + size > pieceBytes) {
        if (!cuts.empty()) cuts.back().bytes = bytes;
        cuts.push_back(Cut{k, 0});
        bytes = 0;
      }
      bytes += size;
    }
    if (!cuts.empty()) cuts.back().bytes = bytes;
  });
  std::uint64_t at = 0;
  for (const std::vector<Cut>& cuts : planned) {
    for (const Cut& cut : cuts) {
      firsts_.push_back(cut.first);
      starts_.push_back(at);
      at += cut.bytes;
    }
  }
  const std::uint64_t tail = lines.tailStart();
  if (tail != data.size()) {
    firsts_.push_back(order.size());
    starts_.push_back(at);
    at += data.size() - tail;
  }
  firsts_.push_back(order.size());
  starts_.push_back(at);
}

void SortedLayout::copy(std::size_t piece, char* to) const {
  const char* const data = data_.data();
  const std::uint64_t* const starts = lines_.starts.data();
  const std::uint32_t* const order = order_.data();
  const std::size_t first = firsts_[piece];
  const std::size_t last = firsts_[piece + 1];
  if (first == last) {  // the tail
    const std::uint64_t tail = lines_.tailStart();
    std::memcpy(to, data + tail, data_.size() - tail);
    return;
  }
  for (std::size_t k = first; k < last; ++k) {
    // The lines lie scattered over the data; asking for them a little ahead lets the waits
    // for memory overlap.
    if (k + 2 * kPrefetchLines < last) __builtin_prefetch(&starts[order[k + 2 * kPrefetchLines]]);
    if (k + kPrefetchLines < last) {
      const char* ahead = data + starts[order[k + kPrefetchLines]];
      __builtin_prefetch(ahead);
      __builtin_prefetch(ahead + 64);
    }
    const std::uint64_t size = starts[order[k] + 1] - starts[order[k]];
    std::memcpy(to, data + starts[order[k]], size);
    to += size;
  }
}

const char* SortedLayout::direct(std::size_t piece) const {
  if (starts_[piece + 1] - starts_[piece] <= pieceBytes_) return nullptr;
  const std::size_t first = firsts_[piece];
  return data_.data() + (first == firsts_[piece + 1] ? lines_.tailStart() : lines_.starts[order_[first]]);
}

void copyPieces(const SortedLayout& layout, std::size_t first, std::size_t last, char* to,
                std::uint64_t base, unsigned threads) {
  forEachPart(last - first, std::min<std::size_t>(last - first, std::max(threads, 1u)),
              [&](std::size_t, std::size_t from, std::size_t until) {
                for (std::size_t piece = first + from; piece < first + until; ++piece) {
                  layout.copy(piece, to + (layout.start(piece) - base));
                }
              });
}

void writeLayout(const SortedLayout& layout, unsigned threads, std::size_t windowBytes,
                 const OutputSink& sink) {
  // What goes to the sink, in order: runs of pieces [first, last) copied into a buffer, and
  // direct pieces (first + 1 == last, direct) as they lie in the data.
  struct Step {
    std::size_t first;
    std::size_t last;
    bool direct;
  };
  std::vector<Step> steps;
  std::size_t first = 0;
  for (std::size_t piece = 0; piece < layout.pieceCount(); ++piece) {
    if (layout.direct(piece) != nullptr) {
      if (first < piece) steps.push_back(Step{first, piece, false});
      steps.push_back(Step{piece, piece + 1, true});
      first = piece + 1;
    } else if (layout.start(piece + 1) - layout.start(first) > windowBytes) {
      if (first < piece) steps.push_back(Step{first, piece, false});
      first = piece;
    }
  }
  if (first < layout.pieceCount()) steps.push_back(Step{first, layout.pieceCount(), false});

  // A few buffers: while the calling thread hands filled ones to the sink, a helper thread
  // copies the next runs into the free ones, with the worker pool, so the copying overlaps
  // the writing.
  constexpr std::size_t kSlots = 4;
  struct Slot {
    std::unique_ptr<char[]> bytes;
    std::size_t capacity = 0;
  };
  std::array<Slot, kSlots> slots;
  const auto bytesOf = [&](const Step& step) {
    return static_cast<std::size_t>(layout.start(step.last) - layout.start(step.first));
  };
  const auto fill = [&](std::size_t index) {
    const Step& step = steps[index];
    if (step.direct) return;
    Slot& slot = slots[index % kSlots];
    if (bytesOf(step) > slot.capacity) {
      slot.bytes.reset();
      slot.bytes = std::make_unique_for_overwrite<char[]>(bytesOf(step));
      slot.capacity = bytesOf(step);
    }
    copyPieces(layout, step.first, step.last, slot.bytes.get(), layout.start(step.first),
               threads);
  };
  const auto send = [&](std::size_t index) {
    const Step& step = steps[index];
    sink(step.direct ? layout.direct(step.first) : slots[index % kSlots].bytes.get(),
         bytesOf(step));
  };

  std::thread helper;
  std::mutex mutex;
  std::condition_variable changed;
  std::size_t filled = 0;  // steps copied so far
  std::size_t sent = 0;    // steps handed to the sink so far
  bool stop = false;
  std::exception_ptr failure;
  if (threads > 1 && steps.size() > 1) {
    try {
      helper = startWorkerThread([&] {
        for (std::size_t index = 0; index < steps.size(); ++index) {
          {
            std::unique_lock lock(mutex);
            changed.wait(lock, [&] { return stop || index < sent + kSlots; });
            if (stop) return;
          }
          try {
            fill(index);
          } catch (...) {
            std::lock_guard lock(mutex);
            failure = std::current_exception();
            changed.notify_all();
            return;
          }
          std::lock_guard lock(mutex);
          filled = index + 1;
          changed.notify_all();
        }
      });
    } catch (const std::system_error&) {
      // No thread: each run is copied just before it is written.
    }
  }
  if (!helper.joinable()) {
    for (std::size_t index = 0; index < steps.size(); ++index) {
      fill(index);
      send(index);
    }
    return;
  }
  const auto stopHelper = [&] {
    {
      std::lock_guard lock(mutex);
      stop = true;
    }
    changed.notify_all();
    helper.join();
  };
  try {
    for (std::size_t index = 0; index < steps.size(); ++index) {
      {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return failure || index < filled; });
        if (failure) std::rethrow_exception(failure);
      }
      send(index);
      std::lock_guard lock(mutex);
      sent = index + 1;
      changed.notify_all();
    }
  } catch (...) {
    stopHelper();
    throw;
  }
  stopHelper();
}

void gatherLines(std::string_view data, const LineTable& lines,
                 std::span<const std::uint32_t> order, unsigned threads, const OutputSink& sink,
                 const GatherLimits& limits) {
  const SortedLayout layout(data, lines, order, threads,
                            std::min(limits.directBytes, limits.chunkBytes));
  writeLayout(layout, threads, limits.chunkBytes, sink);
}

}  // namespace ranklist::qsort
