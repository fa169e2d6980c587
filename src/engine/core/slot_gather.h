// Copies of records' slots (fixed-length runs of bytes, one per record, in
// record order) for positions of the key order, gathered a chunk of
// positions at a time on several threads. The walk goes in key order and
// the slots lie in record order: for the positions it will read, the walk
// then reads the copies one after another instead of slots spread over the
// whole block, one cache and address-translation miss each.
#ifndef TWIN_ENGINE_CORE_SLOT_GATHER_H_
#define TWIN_ENGINE_CORE_SLOT_GATHER_H_

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/core/ranges.h"

namespace twin {

class SlotGather {
 public:
  // slots: record r's slot at slots + (r - 1) * slot_len (null or any
  // pointer when slot_len is 0: then no position is ever taken); recnos:
  // the n record numbers in key order. Neither is owned; both must outlive
  // this object.
  SlotGather(const char* slots, size_t slot_len, const uint32_t* recnos, size_t n, int threads);

  // Gathers the slots of the positions first + i for which want[i] is set
  // (first + want.size() <= n). The copies of the gathering before stay
  // where they are until the next one, so that the position before a
  // chunk can still be read while the walk is in it.
  void Gather(size_t first, const std::vector<uint8_t>& want);

  // The copy of position pos's slot from the last two gatherings, or null
  // when neither took it.
  const char* At(size_t pos) const {
    for (const Chunk& c : chunks_) {
      if (pos >= c.first && pos - c.first < c.index.size()) {
        const uint32_t i = c.index[pos - c.first];
        if (i != kNone) return c.copies.data() + static_cast<size_t>(i) * slot_len_;
      }
    }
    return nullptr;
  }

 private:
  static constexpr uint32_t kNone = UINT32_MAX;
  struct Chunk {
    size_t first = 0;
    std::vector<uint32_t> index;  // per position: its copy, or kNone
    std::vector<char> copies;
  };

  const char* slots_;
  size_t slot_len_;
  const uint32_t* recnos_;
  size_t n_;
  RangeWorkers workers_;
  Chunk chunks_[2];
  size_t next_ = 0;  // the chunk the next gathering fills
};

}  // namespace twin

#endif  // TWIN_ENGINE_CORE_SLOT_GATHER_H_
