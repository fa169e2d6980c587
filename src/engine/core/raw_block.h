// Blocks of a check's records: vectors whose new elements are left
// uninitialised (unless given a value), for blocks whose every byte is
// written before it is read. A check's rows are filled by the pass on many
// threads, and clearing them first on one would cost as much as filling
// them. (Asking for huge pages for the large blocks was tried: on hosts
// that hand freed memory back to their hypervisor, each new huge page
// costs more to clear than the small pages it saves, and one run in two
// took half as long again.)
#ifndef TWIN_ENGINE_CORE_RAW_BLOCK_H_
#define TWIN_ENGINE_CORE_RAW_BLOCK_H_

#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

namespace twin {

// Memory for n bytes, released by FreeRawBytes with the same n. Throws
// std::bad_alloc.
void* AllocateRawBytes(size_t n);
void FreeRawBytes(void* p, size_t n) noexcept;

template <typename T>
struct UninitAllocator {
  using value_type = T;
  UninitAllocator() = default;
  template <typename U>
  UninitAllocator(const UninitAllocator<U>&) noexcept {}
  T* allocate(size_t n) { return static_cast<T*>(AllocateRawBytes(n * sizeof(T))); }
  void deallocate(T* p, size_t n) noexcept { FreeRawBytes(p, n * sizeof(T)); }
  template <typename U>
  void construct(U* p) noexcept {
    ::new (static_cast<void*>(p)) U;
  }
  template <typename U, typename... Args>
  void construct(U* p, Args&&... args) {
    ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
  }
  template <typename U>
  bool operator==(const UninitAllocator<U>&) const noexcept {
    return true;
  }
};

template <typename T>
using RawBlock = std::vector<T, UninitAllocator<T>>;

}  // namespace twin

#endif  // TWIN_ENGINE_CORE_RAW_BLOCK_H_
