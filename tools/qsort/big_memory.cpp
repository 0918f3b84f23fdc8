#include "big_memory.h"

#include <sys/mman.h>

#include <cstdlib>

namespace ranklist::qsort {

void* allocateBig(std::size_t bytes) {
  if (bytes < kBigBlockBytes) {
    void* block = std::malloc(bytes);
    if (block == nullptr) throw std::bad_alloc();
    return block;
  }
  void* block = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (block == MAP_FAILED) throw std::bad_alloc();
  // Only advice: where the host has no huge pages the block works the same.
  ::madvise(block, bytes, MADV_HUGEPAGE);
  return block;
}

void releaseBig(void* block, std::size_t bytes) noexcept {
  if (bytes < kBigBlockBytes) {
    std::free(block);
  } else {
    ::munmap(block, bytes);
  }
}

}  // namespace ranklist::qsort
