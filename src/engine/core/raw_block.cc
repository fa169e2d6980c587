#include "engine/core/raw_block.h"

#include <sys/mman.h>

#include <cstdlib>
#include <new>

namespace twin {
namespace {

constexpr size_t kHugePage = size_t{2} << 20;
// Below this a block is an ordinary allocation.
constexpr size_t kLargeBlock = size_t{32} << 20;

size_t Rounded(size_t n) { return (n + kHugePage - 1) / kHugePage * kHugePage; }

}  // namespace

void* AllocateRawBytes(size_t n) {
  if (n < kLargeBlock) {
    void* p = std::malloc(n > 0 ? n : 1);
    if (p == nullptr) throw std::bad_alloc();
    return p;
  }
  void* p = std::aligned_alloc(kHugePage, Rounded(n));
  if (p == nullptr) throw std::bad_alloc();
#ifdef MADV_HUGEPAGE
  // Only advice: a host without huge pages gives ordinary ones.
  (void)::madvise(p, Rounded(n), MADV_HUGEPAGE);
#endif
  return p;
}

void FreeRawBytes(void* p, size_t n) noexcept {
  (void)n;
  std::free(p);
}

}  // namespace twin
