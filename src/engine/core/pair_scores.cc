#include "engine/core/pair_scores.h"

#include <algorithm>
#include <climits>

namespace twin {
namespace {

// How many pairs ahead the scoring asks for a row.
constexpr size_t kAhead = 8;

}  // namespace

NeighbourScores::NeighbourScores(const PartRows& rows, const uint32_t* recnos, size_t n,
                                 int threads, size_t batch)
    : rows_(rows), recnos_(recnos), n_(n), workers_(threads), batch_(std::max<size_t>(1, batch)) {}

void NeighbourScores::StartFill() {
  Settle();
  filling_ = true;
  workers_.Start([this] { Fill(0); });
}

void NeighbourScores::Fill(size_t pos) {
  const size_t pairs = n_ > 0 ? n_ - 1 : 0;
  first_ = pos - pos % batch_;
  const size_t count = first_ < pairs ? std::min(batch_, pairs - first_) : 0;
  hits_.resize(count);
  auto score = [this, pairs](size_t lo, size_t hi) {
    for (size_t i = lo; i < hi; ++i) {
      const size_t p = first_ + i;
      // The rows lie in record order, the pairs in key order: the row a
      // few pairs on is asked for now, so that it is in the cache in time.
      if (p + kAhead <= pairs) __builtin_prefetch(rows_.Row(recnos_[p + kAhead] - 1).data());
      const PairScore s = rows_.Score(recnos_[p] - 1, recnos_[p + 1] - 1);
      hits_[i] = s.ok() && s.hits < INT32_MAX ? static_cast<int32_t>(s.hits) : kAskAt;
    }
  };
  workers_.For(count, 1024, count >= 4096, score);
}

}  // namespace twin
