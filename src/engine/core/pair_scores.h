// The scores of neighbouring records in key order, worked out ahead of the
// walk in batches on several threads. The walk still takes the pairs one
// by one, in order, and decides about each itself; it only finds the
// pair's hits ready.
#ifndef TWIN_ENGINE_CORE_PAIR_SCORES_H_
#define TWIN_ENGINE_CORE_PAIR_SCORES_H_

#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/core/compare.h"

namespace twin {

class NeighbourScores {
 public:
  // recnos: the n record numbers in key order (record r is row r - 1 of
  // rows). Neither is owned; both must outlive this object.
  NeighbourScores(const PartRows& rows, const uint32_t* recnos, size_t n, int threads,
                  size_t batch = 1 << 15);

  // The score of record recnos[pos] against recnos[pos + 1] (pos + 1 < n).
  // Asking in ascending order costs one batch every `batch` pairs.
  const PairScore& At(size_t pos) {
    if (pos < first_ || pos >= first_ + scores_.size()) Fill(pos);
    return scores_[pos - first_];
  }

 private:
  void Fill(size_t pos);

  const PartRows& rows_;
  const uint32_t* recnos_;
  size_t n_;
  int threads_;
  size_t batch_;
  size_t first_ = 0;
  std::vector<PairScore> scores_;
};

}  // namespace twin

#endif  // TWIN_ENGINE_CORE_PAIR_SCORES_H_
