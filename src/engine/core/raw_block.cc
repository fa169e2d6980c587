/*
 * Wraps malloc and free for the uninitialised vectors, throwing std::bad_alloc when malloc gives
 * null.
 */
#include "engine/core/raw_block.h"

#include <cstdlib>
#include <new>

namespace twin {

void* AllocateRawBytes(size_t n) {
  // malloc(0) may return null, which would look like a failure.
  void* p = std::malloc(n > 0 ? n : 1);
  if (p == nullptr) throw std::bad_alloc();
  return p;
}

void FreeRawBytes(void* p, size_t n) noexcept {
  (void)n;
  std::free(p);
}

}  // namespace twin
