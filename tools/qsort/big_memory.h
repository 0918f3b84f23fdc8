#pragma once

// Memory for the sorter's large per-line tables (line starts, sort words, the order). Such a
// table is written whole before it is read, so it is not zeroed first, and a large one asks
// the host for huge pages (allocateBig in host.h) where it holds one for each processor:
// first touching millions of entries then takes a few hundred page faults instead of many
// thousands.

#include <cstddef>
#include <new>
#include <utility>
#include <vector>

#include "host.h"

namespace ranklist::qsort {

// Blocks of at least this many bytes are taken from the host on their own (and may be
// offered huge pages); smaller ones come from the C heap.
inline constexpr std::size_t kBigBlockBytes = std::size_t{2} << 20;

// An allocator over allocateBig whose elements start default-initialised: resize() of a
// vector of numbers leaves the new ones unset.
template <class T>
struct BigAllocator {
  using value_type = T;

  BigAllocator() = default;
  template <class U>
  BigAllocator(const BigAllocator<U>&) noexcept {}

  T* allocate(std::size_t n) {
    if (n > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_alloc();
    return static_cast<T*>(allocateBig(n == 0 ? 1 : n * sizeof(T)));
  }
  void deallocate(T* block, std::size_t n) noexcept {
    releaseBig(block, n == 0 ? 1 : n * sizeof(T));
  }

  template <class U>
  void construct(U* at) noexcept {
    ::new (static_cast<void*>(at)) U;
  }
  template <class U, class... Args>
  void construct(U* at, Args&&... args) {
    ::new (static_cast<void*>(at)) U(std::forward<Args>(args)...);
  }

  template <class U>
  bool operator==(const BigAllocator<U>&) const noexcept {
    return true;
  }
};

template <class T>
using BigVector = std::vector<T, BigAllocator<T>>;

}  // namespace ranklist::qsort
