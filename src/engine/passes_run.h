// A check of several passes: the plan of each extra pass, the hook that
// takes each pass's classified pairs during its walk, and what the run
// writes once the last walk has ended (the groups joined across the passes,
// the listing's pair blocks, the pairs file's rows and the marks).
//
// Each pass is sorted and walked on its own with its own levels; its walk
// lists, marks and writes nothing. The pairs of all passes become one set
// (engine/core/pass_groups.h): a pair that several passes find keeps the
// first pass that found it. Only then are the groups known, so the listing
// and the pairs file are written after the last walk, in the set's order.
#ifndef TWIN_ENGINE_PASSES_RUN_H_
#define TWIN_ENGINE_PASSES_RUN_H_

#include <cstdint>
#include <string>
#include <vector>

#include "app/app.h"
#include "engine/check_plan.h"
#include "engine/check_run.h"
#include "engine/core/pass_groups.h"
#include "engine/pairs_out.h"
#include "engine/record_pass.h"
#include "engine/run_keeper.h"
#include "engine/walk.h"
#include "platform/db/dbf.h"
#include "reports/listing_out.h"

namespace twin {

// The plan of pass pass_no (2 to 4) of the run's plan on this table: its
// fields in key order with their designations, its key, its total of checks
// and its levels (T, T-1, T-2 of that total when unset); the listed fields,
// the options and the blank rule are the run's.
CheckPlan PassPlan(const CheckPlan& plan, int pass_no, const DbfTable& table);

// The join rule of the design.
PairJoin JoinOf(const PassesDesign& design);

// What one pass's walk found, for the end box and the statistics report.
struct PassFigures {
  int64_t numdone = 0;
  DupeCounters counts;
  bool walked = false;  // the walk reached its end
};

// The classified pairs of the passes' walks and the stored bytes of the
// records in them: what the run writes after the last walk.
class PassesCollector : public PairSink {
 public:
  explicit PassesCollector(const PassDesign& design) : design_(design) {}
  // The pass whose walk hands over its pairs now (1-based).
  void set_pass(int pass) { pass_ = pass; }
  // The passes' rows do not hold the kept bytes of the design: ReadKept
  // reads them for the records in pairs once the walks have ended.
  void set_read_later(bool on) { read_later_ = on; }
  // Reads the records in pairs from the table for their kept bytes, on
  // `threads` threads, when set_read_later; an error when one cannot be
  // read.
  Status ReadKept(const DbfTable& table, int threads);
  bool OnPair(const WalkPair& pair) override;
  bool WantsTexts() const override { return false; }

  const PassPairs& pairs() const { return pairs_; }
  // The kept bytes and deletion mark of a record in a pair, as the pass
  // read them.
  const char* Kept(uint32_t recno) const;
  bool Deleted(uint32_t recno) const;
  // About the memory the pairs and the records' bytes take.
  size_t BytesHeld() const {
    return pairs_.BytesHeld() + kept_.capacity() + deleted_.capacity() +
           slot_of_.capacity() * sizeof(uint32_t);
  }
  // Whether record recno is in a pair.
  bool Holds(uint32_t recno) const { return recno < slot_of_.size() && slot_of_[recno] != 0; }

 private:
  void Keep(uint32_t recno, const CheckRows& rows, size_t row);

  const PassDesign& design_;
  int pass_ = 1;
  bool read_later_ = false;
  PassPairs pairs_;
  // Index r for record r: 1 + its slot, 0 when r is in no pair. An array
  // over record numbers rather than a hash map: a pass over many records
  // finds pairs spread across the whole table.
  std::vector<uint32_t> slot_of_;
  std::string kept_;  // kept_len bytes a slot
  std::vector<uint8_t> deleted_;
};

// What the run writes after the last walk.
struct MergedOutputs {
  const CheckPlan* plan = nullptr;           // pass 1's
  std::vector<const CheckPlan*> pass_plans;  // of every pass, pass 1 first
  const PassDesign* design = nullptr;        // pass 1's (the kept layout of all)
  const PassesCollector* collected = nullptr;
  WorkArea* data = nullptr;
  RunListing* listing = nullptr;  // when wanted
  PairsOut* pairs = nullptr;      // when a pairs file is written
  bool mark = false;              // the walks all ended and marking is on
  // Keeps every pair of the set for review and journals the marks before
  // they are set; may be null. Its decisions keep a pair decided not the
  // same out of the groups that marks come from.
  App* app = nullptr;
  RunKeeper* keeper = nullptr;
  int threads = 1;                // the cores the rows and lines are made on
};

// The merged figures of the set.
struct MergedFigures {
  int64_t pairs = 0, groups = 0, records = 0;  // groups of two or more
  int64_t marked = 0;                          // records marked now
};

// Joins the groups, lists the pairs, writes the pairs file's rows and sets
// the marks (of the groups that exact pairs alone form: every record but
// the first in pass 1's key order, unless it carries the mark already).
// run.counts become the set's counts per class. False when the listing or
// the pairs file was given up with Quit, or marking stopped.
bool WriteMerged(CheckRun& run, const MergedOutputs& out, MergedFigures* figures);

}  // namespace twin

#endif  // TWIN_ENGINE_PASSES_RUN_H_
