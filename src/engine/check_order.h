// The records of a check run in key order, as the walk takes them: from
// memory (every record's row, and the record numbers sorted by key), or
// from the sorted runs of the work file, merged as the walk goes.
#ifndef TWIN_ENGINE_CHECK_ORDER_H_
#define TWIN_ENGINE_CHECK_ORDER_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/block_release.h"
#include "engine/core/compare.h"
#include "engine/core/pair_scores.h"
#include "engine/core/slot_gather.h"
#include "engine/core/sorted_runs.h"
#include "engine/record_pass.h"
#include "platform/core/status.h"

namespace twin {

class CheckOrder {
 public:
  virtual ~CheckOrder() = default;
  // The least hits of a pair the walk may list (OPOSS_LO), so that an
  // order can fetch what such pairs need ahead; 0 by default.
  virtual void set_listed_from(int64_t hits) { (void)hits; }
  // The kept bytes (CheckRows::KeptSlot) of the ready position pos, whose
  // row is row; they stay where they are while pos is ready.
  virtual const char* KeptSlot(size_t pos, size_t row) {
    (void)pos;
    return rows().KeptSlot(row);
  }
  // How many positions, counted back from the last one KeptSlot was asked
  // for, keep their bytes where they are.
  virtual size_t kept_held() const { return 2; }
  // The number of records in the order.
  virtual size_t size() const = 0;
  // Makes position pos ready: *recno is its record and *row the row of
  // rows() that holds what the pass built of it. Positions are asked for
  // in ascending order; a ready position and the one before it stay ready.
  // Fails when the work file cannot be read.
  virtual Status At(size_t pos, uint32_t* recno, size_t* row) = 0;
  virtual CheckRows& rows() = 0;
  // The score of the records at pos and pos + 1 (both ready, in those rows).
  virtual PairScore Score(size_t pos, size_t orig_row, size_t dupe_row) = 0;
  // The hits of the pairs from pos on (pos against pos + 1, and so on)
  // when the order works them out ahead, *count of them, or null; a pair
  // that reads NeighbourScores::kAskAt is to be taken through Score. The
  // walk counts pairs that no class takes from these without making their
  // records ready.
  virtual const int32_t* HitsFrom(size_t pos, size_t* count) {
    (void)pos;
    *count = 0;
    return nullptr;
  }
  // The host path of the work file when the order comes from it, else "".
  virtual std::string work_file() const { return std::string(); }
  // The threads the order works on, which the walk may use as well.
  virtual int threads() const { return 1; }
};

// Every record's row in memory and the record numbers in key order; the
// pairs' scores are worked out ahead on `threads` threads, and so are
// copies of the kept bytes of the records in pairs the walk may list, in
// key order. The rows' keys, which the walk does not read, are freed on
// another thread as the order is made.
class MemoryOrder : public CheckOrder {
 public:
  MemoryOrder(std::unique_ptr<CheckRows> rows, std::vector<uint32_t> order, int threads);
  ~MemoryOrder() override;
  size_t size() const override { return order_.size(); }
  Status At(size_t pos, uint32_t* recno, size_t* row) override;
  CheckRows& rows() override { return *rows_; }
  PairScore Score(size_t pos, size_t orig_row, size_t dupe_row) override;
  const int32_t* HitsFrom(size_t pos, size_t* count) override {
    return scores_.HitsFrom(pos, count);
  }
  const char* KeptSlot(size_t pos, size_t row) override;
  const std::vector<uint32_t>& order() const { return order_; }
  void set_listed_from(int64_t hits) override { listed_from_ = hits; }
  int threads() const override { return threads_; }
  size_t kept_held() const override;

 private:
  // Gathers the kept bytes of the chunk of positions that holds pos.
  void GatherChunk(size_t pos);

  BlockRelease release_;  // before the rows: it waits as the order goes
  std::unique_ptr<CheckRows> rows_;
  std::vector<uint32_t> order_;
  NeighbourScores scores_;
  SlotGather gather_;
  int threads_;
  int64_t listed_from_ = 0;
  size_t gathered_end_ = 0;  // the positions below it have been gathered
  std::vector<uint8_t> want_;
};

// The merge of the sorted runs, a block at a time: the block's rows in a
// ring of rows (two more than a block, so that the last two positions of
// the block before stay ready: HitsFrom merges the next block while the
// walk stands on the last position, and the one before it stays ready
// too), merged on every thread, and the hits of the block's pairs
// worked out on the merge's threads as soon as it is merged.
class SpilledOrder : public CheckOrder {
 public:
  // runs: merging already started (on the threads the merge and the
  // scoring use); records: how many entries it holds.
  SpilledOrder(const PassDesign& design, std::unique_ptr<SortedRuns> runs, size_t records,
               std::string path);
  size_t size() const override { return records_; }
  Status At(size_t pos, uint32_t* recno, size_t* row) override;
  CheckRows& rows() override { return window_; }
  PairScore Score(size_t pos, size_t orig_row, size_t dupe_row) override;
  const int32_t* HitsFrom(size_t pos, size_t* count) override;
  std::string work_file() const override { return path_; }

 private:
  // Merges the next block into the ring and scores its pairs; false with
  // error_ set when the work file cannot be read or ends too soon.
  bool MergeBlock();

  std::unique_ptr<SortedRuns> runs_;
  size_t records_;
  std::string path_;
  size_t ring_;  // rows of the window: a block's and two more
  CheckRows window_;
  std::vector<uint32_t> recnos_;  // of the window's rows
  size_t next_ = 0;  // the next position the merge gives
  // The hits of the pairs at scored_from, scored_from + 1, ...
  size_t scored_from_ = 0;
  std::vector<int32_t> hits_;
  Status error_;
};

}  // namespace twin

#endif  // TWIN_ENGINE_CHECK_ORDER_H_
