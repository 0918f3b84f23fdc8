#pragma once

// Cutting a loop over [0, count) into consecutive parts that run on threads of their own.
// The sorter uses it for work that is one pass over many independent items: reading the
// file, finding the line ends, extracting key digits, the radix passes.

#include <algorithm>
#include <cstddef>
#include <exception>
#include <thread>
#include <vector>

namespace ranklist::qsort {

// How many parts to cut `count` items into: at most `threads`, with at least `minPerPart`
// items in each, and always at least one.
inline std::size_t partCount(std::size_t count, std::size_t minPerPart, unsigned threads) {
  return std::clamp<std::size_t>(count / std::max<std::size_t>(minPerPart, 1), 1,
                                 std::max(threads, 1u));
}

// Calls work(part, first, last) once for each of `parts` consecutive ranges covering
// [0, count): part 0 on the calling thread, the others on threads started for them.
// Returns when all are done; rethrows the first exception any part threw.
template <class Work>
void forEachPart(std::size_t count, std::size_t parts, Work&& work);

// ---- Inline implementation ----

template <class Work>
void forEachPart(std::size_t count, std::size_t parts, Work&& work) {
  std::vector<std::exception_ptr> errors(parts);
  auto runPart = [&](std::size_t part) {
    try {
      work(part, count * part / parts, count * (part + 1) / parts);
    } catch (...) {
      errors[part] = std::current_exception();
    }
  };
  std::vector<std::thread> helpers;
  try {
    for (std::size_t part = 1; part < parts; ++part) helpers.emplace_back(runPart, part);
  } catch (...) {
    errors[0] = std::current_exception();
  }
  if (!errors[0]) runPart(0);
  for (std::thread& helper : helpers) helper.join();
  for (const std::exception_ptr& error : errors) {
    if (error) std::rethrow_exception(error);
  }
}

}  // namespace ranklist::qsort
