#include "engine/check_order.h"

#include <utility>

namespace twin {
namespace {

// How many positions ahead the walk's rows are asked for.
constexpr size_t kRowsAhead = 12;

}  // namespace

MemoryOrder::MemoryOrder(std::unique_ptr<CheckRows> rows, std::vector<uint32_t> order, int threads)
    : rows_(std::move(rows)),
      order_(std::move(order)),
      scores_(rows_->parts(), order_.data(), order_.size(), threads) {}

bool MemoryOrder::At(size_t pos, uint32_t* recno, size_t* row, Status* error) {
  (void)error;
  *recno = order_[pos];
  *row = order_[pos] - 1;
  // The rows lie in record order and the walk goes in key order: ask for
  // the kept fields of a pair some positions ahead whose hits reach the
  // least a listed pair has, so that they are in the cache when it is
  // listed. (Asking for every record's would cost more than it saves when
  // few pairs are listed.)
  // Only a score already worked out is looked at: asking ahead must not
  // start a batch that the pair at pos is not in.
  // The walk stands on most positions twice (as a pair's second record,
  // then as the next pair's first): each is asked for once.
  const size_t ahead = pos + kRowsAhead;
  if (ahead <= asked_ahead_ && asked_ahead_ != 0) return true;
  asked_ahead_ = ahead;
  if (ahead + 1 < order_.size() && scores_.Ready(ahead) && scores_.At(ahead).hits >= listed_from_) {
    for (size_t p : {ahead, ahead + 1}) {
      const char* kept = rows_->KeptSlot(order_[p] - 1);
      __builtin_prefetch(kept);
      __builtin_prefetch(kept + 64);
    }
  }
  return true;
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
