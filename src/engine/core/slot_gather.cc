#include "engine/core/slot_gather.h"

#include <algorithm>
#include <cstring>

namespace twin {
namespace {

// Fewer copies than this are made on the calling thread.
constexpr size_t kLeastParallelCopies = 512;

}  // namespace

SlotGather::SlotGather(const char* slots, size_t slot_len, const uint32_t* recnos, size_t n,
                       int threads)
    : slots_(slots), slot_len_(slot_len), recnos_(recnos), n_(n), workers_(threads) {}

void SlotGather::Gather(size_t first, const std::vector<uint8_t>& want) {
  Chunk& c = chunks_[next_];
  next_ ^= 1;
  c.first = first;
  const size_t count = std::min(want.size(), n_ - std::min(first, n_));
  c.index.assign(count, kNone);
  // Slots of no bytes (a listing that shows no field) have nothing to
  // copy, and their block may be no block at all: no position is taken.
  if (slot_len_ == 0) return;
  uint32_t copies = 0;
  for (size_t i = 0; i < count; ++i) {
    if (want[i] != 0) c.index[i] = copies++;
  }
  c.copies.resize(static_cast<size_t>(copies) * slot_len_);
  auto copy = [this, &c](size_t lo, size_t hi) {
    for (size_t i = lo; i < hi; ++i) {
      const uint32_t k = c.index[i];
      if (k == kNone) continue;
      std::memcpy(c.copies.data() + static_cast<size_t>(k) * slot_len_,
                  slots_ + static_cast<size_t>(recnos_[c.first + i] - 1) * slot_len_, slot_len_);
    }
  };
  workers_.For(count, 1024, copies >= kLeastParallelCopies, copy);
}

}  // namespace twin
