#include "engine/check_order.h"

#include <algorithm>
#include <utility>

namespace twin {
namespace {

// How many positions are gathered at a time.
constexpr size_t kGatherChunk = 32768;

}  // namespace

MemoryOrder::MemoryOrder(std::unique_ptr<CheckRows> rows, std::vector<uint32_t> order, int threads)
    : release_(threads),
      rows_(std::move(rows)),
      order_(std::move(order)),
      scores_(rows_->parts(), order_.data(), order_.size(), threads),
      gather_(rows_->KeptSlot(0), rows_->kept_len(), order_.data(), order_.size(), threads),
      threads_(threads) {
  release_.Release(rows_->TakeKeys());
  // The scores are worked out while the run writes its history and the
  // listing's header, before the walk asks for the first.
  scores_.StartFill();
}

MemoryOrder::~MemoryOrder() = default;

bool MemoryOrder::At(size_t pos, uint32_t* recno, size_t* row, Status* error) {
  (void)error;
  *recno = order_[pos];
  *row = order_[pos] - 1;
  return true;
}

const char* MemoryOrder::KeptSlot(size_t pos, size_t row) {
  if (pos >= gathered_end_) GatherChunk(pos);
  const char* copy = gather_.At(pos);
  return copy != nullptr ? copy : rows_->KeptSlot(row);
}

// A gathering's copies stay until the one after the next: a whole chunk
// back from any position asked for.
size_t MemoryOrder::kept_held() const { return kGatherChunk; }

void MemoryOrder::GatherChunk(size_t pos) {
  const size_t n = order_.size();
  const size_t first = pos - pos % kGatherChunk;
  const size_t end = std::min(n, first + kGatherChunk);
  want_.assign(end - first, 0);
  // Both records of a pair whose hits reach the least a listed pair has
  // (or whose score is still to be asked for), the pair across the
  // chunk's start included.
  size_t p = first == 0 ? 0 : first - 1;
  while (p < end && p + 1 < n) {
    size_t ready = 0;
    const int32_t* hits = scores_.HitsFrom(p, &ready);
    if (ready == 0) break;
    const size_t stop = std::min({end, n - 1, p + ready});
    for (size_t q = p; q < stop; ++q) {
      if (!NeighbourScores::MayReach(hits[q - p], listed_from_)) continue;
      if (q >= first) want_[q - first] = 1;
      if (q + 1 < end) want_[q + 1 - first] = 1;
    }
    p = stop;
  }
  gather_.Gather(first, want_);
  gathered_end_ = end;
}

PairScore MemoryOrder::Score(size_t pos, size_t orig_row, size_t dupe_row) {
  (void)orig_row;
  (void)dupe_row;
  return scores_.At(pos);
}

SpilledOrder::SpilledOrder(const PassDesign& design, std::unique_ptr<SortedRuns> runs,
                           size_t records, std::string path)
    : runs_(std::move(runs)), records_(records), path_(std::move(path)), window_(design, 2) {}

bool SpilledOrder::At(size_t pos, uint32_t* recno, size_t* row, Status* error) {
  while (next_ <= pos) {
    uint32_t r = 0;
    const char* bytes = nullptr;
    Status s;
    if (!runs_->Next(&r, &bytes, &s)) {
      *error = s.ok() ? Status::Error(StatusCode::kCorrupt,
                                      "The work file " + path_ + " ended before its last record")
                      : s;
      return false;
    }
    window_.SetWalkBytes(next_ % 2, bytes);
    recnos_[next_ % 2] = r + 1;
    ++next_;
  }
  *recno = recnos_[pos % 2];
  *row = pos % 2;
  return true;
}

PairScore SpilledOrder::Score(size_t pos, size_t orig_row, size_t dupe_row) {
  (void)pos;
  return window_.parts().Score(orig_row, dupe_row);
}

}  // namespace twin
