// The scores of neighbouring records in key order, worked out ahead of the
// walk in batches on several threads (4 bytes a pair). The walk still takes
// the pairs one by one, in order, and decides about each itself; it only
// finds the pair's hits ready.
#ifndef TWIN_ENGINE_CORE_PAIR_SCORES_H_
#define TWIN_ENGINE_CORE_PAIR_SCORES_H_

#include <climits>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/core/compare.h"
#include "engine/core/ranges.h"

namespace twin {

class NeighbourScores {
 public:
  // recnos: the n record numbers in key order (record r is row r - 1 of
  // rows). Neither is owned; both must outlive this object.
  NeighbourScores(const PartRows& rows, const uint32_t* recnos, size_t n, int threads,
                  size_t batch = static_cast<size_t>(-1));

  // The score of record recnos[pos] against recnos[pos + 1] (pos + 1 < n).
  // Batches start at multiples of `batch`; asking in ascending order costs
  // one batch every `batch` pairs.
  PairScore At(size_t pos) {
    Settle();
    if (!Ready(pos)) Fill(pos);
    const int32_t h = hits_[pos - first_];
    if (h == kAskAt) return rows_.Score(recnos_[pos] - 1, recnos_[pos + 1] - 1);
    PairScore s;
    s.hits = h;
    return s;
  }
  // Whether the score at pos is worked out already (At costs no batch).
  bool Ready(size_t pos) const {
    return !filling_ && pos >= first_ && pos - first_ < hits_.size();
  }
  // Starts working out the first batch on the threads and returns at once,
  // so that the scores are ready by the time the walk asks for them; At and
  // HitsFrom wait for it. With one thread it is worked out here.
  void StartFill();
  ~NeighbourScores() { Settle(); }
  NeighbourScores(const NeighbourScores&) = delete;
  NeighbourScores& operator=(const NeighbourScores&) = delete;

  // The hits of the pairs at pos, pos + 1, ... of pos's batch (working it
  // out if need be), *count of them; a pair whose score only At gives in
  // full reads kAskAt.
  const int32_t* HitsFrom(size_t pos, size_t* count) {
    Settle();
    if (!Ready(pos)) Fill(pos);
    *count = Ready(pos) ? hits_.size() - (pos - first_) : 0;
    return *count > 0 ? hits_.data() + (pos - first_) : nullptr;
  }
  // A pair whose COMPARE failed (or whose hits do not fit): scored again
  // when it is asked for, for the whole answer.
  static constexpr int32_t kAskAt = INT32_MIN;
  // Whether hits as HitsFrom gives them may reach `least`: they do, or the
  // pair's score is still to be asked for.
  static bool MayReach(int32_t hits, int64_t least) { return hits == kAskAt || hits >= least; }

 private:
  void Fill(size_t pos);
  // Waits for the batch StartFill started.
  void Settle() {
    if (!filling_) return;
    workers_.Wait();
    filling_ = false;
  }

  const PartRows& rows_;
  const uint32_t* recnos_;
  size_t n_;
  RangeWorkers workers_;
  size_t batch_;
  size_t first_ = 0;
  std::vector<int32_t> hits_;
  bool filling_ = false;  // StartFill's batch may still be worked on
};

}  // namespace twin

#endif  // TWIN_ENGINE_CORE_PAIR_SCORES_H_
