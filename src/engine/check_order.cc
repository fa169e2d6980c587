#include "engine/check_order.h"

#include <algorithm>
#include <climits>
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

Status MemoryOrder::At(size_t pos, uint32_t* recno, size_t* row) {
  *recno = order_[pos];
  *row = order_[pos] - 1;
  return Status::Ok();
}

const char* MemoryOrder::KeptSlot(size_t pos, size_t row) {
  if (pos >= gathered_end_) GatherChunk(pos);
  const char* copy = gather_.At(pos);
  // A record that was not gathered has no copy and is read from its own row instead.
  return copy != nullptr ? copy : rows_->KeptSlot(row);
}

// A gathering's copies stay until the one after the next: a whole chunk
// back from any position asked for.
size_t MemoryOrder::kept_held() const { return kGatherChunk; }

void MemoryOrder::GatherChunk(size_t pos) {
  const size_t n = order_.size();
  // Rounds down to a chunk start: position 40000 gives 32768, and the chunk ends at 65536 or at
  // the last record.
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
      // The two bounds keep marks inside this chunk. A pair that straddles the end has its second
      // record marked when the next chunk starts one position early.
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
    : runs_(std::move(runs)),
      records_(records),
      path_(std::move(path)),
      ring_(std::max<size_t>(runs_->block_capacity(), 1) + 2),
      window_(design, ring_),
      recnos_(ring_, 0) {
  IgnoreResult(window_.TakeKeys(),
               "the window's rows are set from the work file's entries, which hold no keys: "
               "their room is given back");
  hits_.reserve(ring_);
}

bool SpilledOrder::MergeBlock() {
  if (!error_.ok()) return false;
  const size_t start = next_;
  // The pairs whose two records the block brings: the one across the
  // block's start and the block's own, scored on the workers while the
  // merge reads on for the next block.
  auto score = [this, start](size_t got) {
    scored_from_ = start == 0 ? 0 : start - 1;
    const size_t pairs = start + got - 1 - scored_from_;
    hits_.resize(pairs);
    const PartRows& parts = window_.parts();
    runs_->workers().For(pairs, 1024, pairs >= 4096, [&](size_t lo, size_t hi) {
      for (size_t i = lo; i < hi; ++i) {
        const size_t p = scored_from_ + i;
        const PairScore s = parts.Score(p % ring_, (p + 1) % ring_);
        hits_[i] =
            s.ok() && s.hits < INT32_MAX ? static_cast<int32_t>(s.hits) : NeighbourScores::kAskAt;
      }
    });
  };
  size_t got = 0;
  Status s = runs_->NextBlock(
      [this, start](size_t i, uint32_t r, const char* bytes) {
        const size_t slot = (start + i) % ring_;
        window_.SetWalkBytes(slot, bytes);
        recnos_[slot] = r + 1;
      },
      &got,
      [&](size_t n) {
        if (n > 0 && n + 2 <= ring_) score(n);
      });
  if (!s.ok()) {
    error_ = s;
    return false;
  }
  if (got == 0 || got + 2 > ring_) {
    error_ = Status::Error(StatusCode::kCorrupt,
                           "The work file " + path_ + " ended before its last record");
    return false;
  }
  next_ += got;
  return true;
}

Status SpilledOrder::At(size_t pos, uint32_t* recno, size_t* row) {
  while (next_ <= pos) {
    if (!MergeBlock()) return error_;
  }
  *recno = recnos_[pos % ring_];
  *row = pos % ring_;
  return Status::Ok();
}

const int32_t* SpilledOrder::HitsFrom(size_t pos, size_t* count) {
  *count = 0;
  // The pair at pos waits for the next block when pos is the last position
  // merged; a failed merge is reported by the next At.
  if (pos + 1 == next_ && next_ < records_ && !MergeBlock()) return nullptr;
  if (pos < scored_from_ || pos - scored_from_ >= hits_.size()) return nullptr;
  *count = hits_.size() - (pos - scored_from_);
  return hits_.data() + (pos - scored_from_);
}

PairScore SpilledOrder::Score(size_t pos, size_t orig_row, size_t dupe_row) {
  if (pos >= scored_from_ && pos - scored_from_ < hits_.size()) {
    const int32_t h = hits_[pos - scored_from_];
    if (h != NeighbourScores::kAskAt) {
      PairScore s;
      s.hits = h;
      return s;
    }
  }
  return window_.parts().Score(orig_row, dupe_row);
}

}  // namespace twin
