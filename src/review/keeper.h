// The review's side of a check run: the RunKeeper the session gives every
// run, which keeps its classified pairs in TWIN6R.DBF and journals its
// marks in TWIN6M.DBF; and the one function through which every mark the
// program sets is journalled.
#ifndef TWIN_REVIEW_KEEPER_H_
#define TWIN_REVIEW_KEEPER_H_

#include <algorithm>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "app/app.h"
#include "engine/run_keeper.h"
#include "platform/db/dbf.h"
#include "review/work_tables.h"

namespace twin {

// The host paths of the three work tables in the home.
struct ReviewPaths {
  std::string kept, decisions, marks;
};
ReviewPaths PathsOf(const App& app);
DbEnv EnvOf(const App& app);

// The data table as the configuration names it (DBFPATH, DBFNAME trimmed),
// as the history and the work tables name it.
TableName CurrentTable(App& app);

// Where a batch of marks comes from: the run (its DATE_CHKD and TIME_CHKD)
// or the review (its start), and which source.
struct MarkOrigin {
  TableName table;
  MarkSource source = MarkSource::kCheck;
  int32_t run_date = 0;
  std::string run_time;
};

// Journals the marks about to be set on these records of the data table:
// one row each, with the record's sum, written and synced once for the
// batch. A mark may be set only after this returned ok.
Status JournalMarks(App& app, const DbfTable& data, const MarkOrigin& origin,
                    std::span<const uint32_t> recnos);

// The smallest record number of each chain of pairs (the duplicate of one
// pair the original of the next), for the pairs whose group is 0.
template <typename Pair>
void ChainGroups(std::vector<Pair>* pairs) {
  size_t i = 0;
  while (i < pairs->size()) {
    if ((*pairs)[i].group != 0) {
      ++i;
      continue;
    }
    size_t j = i + 1;
    uint32_t smallest = std::min((*pairs)[i].rec_1, (*pairs)[i].rec_2);
    while (j < pairs->size() && (*pairs)[j].group == 0 &&
           (*pairs)[j].rec_1 == (*pairs)[j - 1].rec_2) {
      smallest = std::min(smallest, std::min((*pairs)[j].rec_1, (*pairs)[j].rec_2));
      ++j;
    }
    for (size_t k = i; k < j; ++k) (*pairs)[k].group = smallest;
    i = j;
  }
}

// The sums of records given by number (ascending or not), read in blocks;
// "" for a record the file no longer holds whole.
Status SumsOf(const DbfTable& data, std::span<const uint32_t> recnos,
              std::vector<std::string>* sums);

class CheckKeeper : public RunKeeper {
 public:
  void Start(App& app, const CheckRun& run) override;
  bool HasDecisions() const override { return !in_force_.empty(); }
  char DecisionOn(App& app, uint32_t rec_1, uint32_t rec_2) override;
  void Begin(App& app, const CheckRun& run) override;
  void Keep(const ClassifiedPair& pair) override;
  bool JournalMarks(App& app, std::span<const uint32_t> recnos, std::string* why) override;
  void End(App& app, const CheckRun& run) override;

 private:
  MarkOrigin origin_;
  uint32_t hist_recno_ = 0;
  std::vector<RunPair> pairs_;
  std::map<PairKey, DecisionRow> in_force_;
};

}  // namespace twin

#endif  // TWIN_REVIEW_KEEPER_H_
