// The walk of a check run: one loop over the records in key order, pairing
// each record with the next. Per pass: the progress refresh, the keyboard
// look (Esc, F10), the record filter on the record that would start a pair,
// the pair's score from the compared parts, its class, counts, listing and
// deletion mark through DecidePair, and the per-pair hook. Everything comes
// from the rows the pass built; the walk reads no record of the table and
// moves no record pointer. The only thing it writes to the table is the
// deletion mark, by record number.
#ifndef TWIN_ENGINE_WALK_H_
#define TWIN_ENGINE_WALK_H_

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "app/app.h"
#include "engine/check_order.h"
#include "engine/check_plan.h"
#include "engine/check_run.h"
#include "engine/core/compare.h"
#include "engine/record_data.h"
#include "engine/record_pass.h"
#include "engine/run_keeper.h"
#include "platform/expr/expr.h"
#include "reports/listing_out.h"

namespace twin {

// One classified pair (its hit count reached OPOSS_LO and DecidePair gave
// it a class), as the walk hands it to its hook once the pair has been
// counted, listed and marked.
struct WalkPair {
  DupeLevel level = DupeLevel::kNone;
  int64_t hits = 0;         // NUM_HITS
  uint32_t orig_recno = 0;  // ORIGREC
  uint32_t dupe_recno = 0;  // DUPEREC
  // The second record carries the deletion mark because of this pair (it
  // was marked now, or already carried it when marking was asked for).
  bool marked = false;
  // This pair set the mark (it was not there before).
  bool marked_now = false;
  // The decision in force on the pair from an earlier review ('D', 'O',
  // 'N'; 0 none); a pair decided 'N' is never marked.
  char decision = 0;
  // The pair's class is chosen for listing (its PRN_ switch), whether or
  // not a report file or the printer is on.
  bool selected = false;
  // The listed fields of both records: their stored bytes (as the table
  // holds them, dates with their century) and their comparison texts.
  const PassDesign* design = nullptr;
  const CheckRows* rows = nullptr;
  size_t orig_row = 0, dupe_row = 0;  // the two records' rows of `rows`
  // Or, when set, the two records' kept bytes themselves (as a row's
  // KeptSlot holds them), in place of rows.
  const char* orig_kept = nullptr;
  const char* dupe_kept = nullptr;
  std::string_view ListedBytes(bool dupe, size_t column) const;
  std::span<const std::string_view> orig_texts;
  std::span<const std::string_view> dupe_texts;
  // The pair's row as the sink made it ahead (PairSink::MakeRow): the part
  // before the mark and the part after it; row_made false when it was not.
  bool row_made = false;
  std::string_view row_head, row_values;
};

// Receives every classified pair; false ends the walk after it.
class PairSink {
 public:
  virtual ~PairSink() = default;
  virtual bool OnPair(const WalkPair& pair) = 0;
  // Whether OnPair reads the pair's comparison texts; when not, the walk
  // makes them only for the pairs it lists.
  virtual bool WantsTexts() const { return true; }
  // Whether MakeRow can make the rows of the selected pairs ahead of
  // OnPair. The walk then makes them for many pairs at once, on several
  // threads, and hands each to OnPair in its pair.
  virtual bool MakesRows() const { return false; }
  // Appends the selected pair's row, the part before the mark and then the
  // part after it, to *out, the first part's length in *head_len. Reads
  // only the pair and what does not change during the walk (no memo text).
  virtual void MakeRow(const WalkPair& pair, std::string* out, size_t* head_len) const {
    (void)pair;
    (void)out;
    *head_len = 0;
  }
};

// What the walk works on.
struct WalkInput {
  const CheckPlan* plan = nullptr;
  const PassDesign* design = nullptr;
  CheckOrder* order = nullptr;        // the records in key order; their rows'
                                      // deletion marks are kept up to date
  WorkArea* data = nullptr;           // the data table, for the deletion mark
  CompiledExpr* filter = nullptr;     // the record filter, when in force
  RecordData* filter_data = nullptr;  // the view the filter was compiled with
  RunListing* listing = nullptr;      // the duplicate listing, when wanted
  PairSink* sink = nullptr;           // the per-pair hook; may be null
  RunKeeper* keeper = nullptr;        // keeps the pairs and journals the marks; may be null
  // How many pairs of the key order the walk looks over at once to make
  // the listing's lines and the pairs file's rows of their classified
  // pairs ahead, on the order's threads; 0: kWalkChunk.
  size_t chunk = 0;
};

// The most deletion marks the walk holds back before it journals them
// (one sync for all) and sets them.
inline constexpr size_t kMarkBatch = 1024;

// The pairs made ahead at once by default: enough to keep every core busy
// for a while, few enough that a stop wastes little.
inline constexpr size_t kWalkChunk = 8192;

// The walk. Changes run.numdone, the counts, run.origrec, run.duperec and
// run.num_hits, and the run's options as the dialogs and the listing change
// them. True when it reached its end; false when it was stopped (Esc and
// " Abort Check ", Break or Quit in an error window, a failed comparison,
// the printer given up, a pairs file given up with Quit).
bool WalkPairs(App& app, CheckRun& run, const WalkInput& in);

// Puts the deletion mark on record recno of the data table (unless it
// carries it already), without moving its record pointer, while the
// table's file is still the size it had when the run began (table_bytes;
// -1: not compared). When it is not, or the mark cannot be read or
// written, nothing is marked and *stop says why (false): the run then
// stops marking, since the records it holds are no longer the file's.
// *marked says whether the record carries the mark afterwards.
bool MarkDuplicate(WorkArea& data, uint32_t recno, int64_t table_bytes, bool* marked,
                   MarkStop* stop);
// Whether the table's file is still the size it had when the run began;
// when not (or its size cannot be read), *stop says why.
bool TableStillWhole(const DbfTable& table, int64_t table_bytes, MarkStop* stop);

}  // namespace twin

#endif  // TWIN_ENGINE_WALK_H_
