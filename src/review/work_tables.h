// The review's three work tables in the home, dBase III tables that other
// readers read:
//
//   TWIN6R.DBF  the classified pairs of the last check run, bound to its
//               table and run; replaced whole by the next run.
//   TWIN6D.DBF  every decision made in review, one record each; an undo
//               blanks the decision it takes back.
//   TWIN6M.DBF  the journal of every deletion mark the program set, written
//               and synced before the marks it records.
//
// These functions work on host paths through the table layer alone; the
// screens and the check run reach them through review/keeper.h and
// review/review_screen.h.
#ifndef TWIN_REVIEW_WORK_TABLES_H_
#define TWIN_REVIEW_WORK_TABLES_H_

#include <cstdint>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/status.h"
#include "platform/db/dbf.h"

namespace twin {

inline constexpr std::string_view kKeptPairsName = "TWIN6R.DBF";
inline constexpr std::string_view kDecisionsName = "TWIN6D.DBF";
inline constexpr std::string_view kMarksName = "TWIN6M.DBF";

// One classified pair of a run, in the listing's order.
struct KeptPair {
  uint32_t rec_1 = 0;  // the original, as listed
  uint32_t rec_2 = 0;  // the duplicate
  char cls = 'E';      // 'E' exact, 'P' probable, 'S' possible
  int32_t hits = 0;
  int32_t pass = 1;
  uint32_t group = 0;        // the smallest record number of its chain of pairs
  std::string sum_1, sum_2;  // the two records' sums when the run ended
};

// One pair as a check run holds it until the run ends: small, since a run
// may keep a pair for every fourth record, with the two sums as numbers
// that are written out as text only into the table.
struct RunPair {
  uint32_t rec_1 = 0, rec_2 = 0;
  uint32_t group = 0;
  uint32_t sum_1 = 0, sum_2 = 0;
  int32_t hits = 0;
  int16_t pass = 1;
  char cls = 'E';
  uint8_t summed = 0;  // kSum1 and kSum2: which sums are known
  static constexpr uint8_t kSum1 = 1, kSum2 = 2;
};

// What the kept pairs are bound to: the table as the run left it and the
// run itself.
struct PairsBinding {
  uint32_t hist_recno = 0;  // the run's history record (pass 1's)
  int64_t table_bytes = 0;  // the table's file size
  int32_t header_date = 0;  // the table header's last-update date (day number)
  int32_t run_date = 0;     // DATE_CHKD of the run (day number)
  std::string run_time;     // TIME_CHKD, "HH:MM:SS"
  bool operator==(const PairsBinding&) const = default;
};

// Replaces the kept pairs table at path with the binding and the pairs
// (written beside it and then put in its place, so that a reader finds the
// old table or the new one whole).
Status WriteKeptPairs(const DbEnv& env, const std::string& path, const PairsBinding& binding,
                      std::span<const KeptPair> pairs);
// The same for the pairs as a run holds them; a sum not known is written
// blank, as an empty one is above.
Status WriteKeptPairs(const DbEnv& env, const std::string& path, const PairsBinding& binding,
                      std::span<const RunPair> pairs);
// Reads the kept pairs table; kNotFound when there is none.
Status ReadKeptPairs(const DbEnv& env, const std::string& path, PairsBinding* binding,
                     std::vector<KeptPair>* pairs);
// Writes a new binding into the kept pairs table (after the review's own
// marks changed the table's header date).
Status UpdateBinding(const DbEnv& env, const std::string& path, const PairsBinding& binding);

// The table a decision or a mark belongs to, as the history table names it.
struct TableName {
  std::string path;  // FILE_PATH, trimmed
  std::string name;  // FILE_NAME, trimmed
  bool operator==(const TableName&) const = default;
};

enum class Decision : char { kNone = ' ', kDuplicate = 'D', kOriginal = 'O', kNotSame = 'N' };

// One record of the decisions table.
struct DecisionRow {
  uint32_t recno = 0;  // its record in TWIN6D.DBF
  TableName table;
  uint32_t rec_1 = 0, rec_2 = 0;
  std::string sum_1, sum_2;
  Decision decision = Decision::kNone;
  int32_t date = 0;
  std::string time;
};

// The decisions table in the home: opened (created when missing) for one
// review or one check run, each decision synced as it is written.
class DecisionsTable {
 public:
  static Status Open(const DbEnv& env, const std::string& path, bool create,
                     std::unique_ptr<DecisionsTable>* out);
  // Appends the decision and syncs it; *recno its record.
  Status Add(const DecisionRow& row, uint32_t* recno);
  // Blanks the decision of record recno (an undo) and syncs it.
  Status Blank(uint32_t recno);
  // Every record of the table's decisions, in the order written.
  Status ReadAll(const TableName& table, std::vector<DecisionRow>* rows) const;

 private:
  std::unique_ptr<DbfTable> t_;
};

// The decision that holds on each pair of a table: the latest non-blank one,
// whichever order its two records were listed in. Keyed by the smaller
// record number, then the larger.
using PairKey = std::pair<uint32_t, uint32_t>;
inline PairKey KeyOf(uint32_t a, uint32_t b) { return a < b ? PairKey{a, b} : PairKey{b, a}; }
std::map<PairKey, DecisionRow> DecisionsInForce(std::span<const DecisionRow> rows);

enum class MarkSource : char { kCheck = 'C', kReview = 'R' };

// One record of the marks journal.
struct MarkRow {
  uint32_t recno = 0;  // its record in TWIN6M.DBF
  TableName table;
  int32_t run_date = 0;
  std::string run_time;
  MarkSource source = MarkSource::kCheck;
  uint32_t rec_no = 0;
  std::string sum;
  bool recalled = false;
};

class MarksJournal {
 public:
  static Status Open(const DbEnv& env, const std::string& path, bool create,
                     std::unique_ptr<MarksJournal>* out);
  // Appends the rows and syncs them once.
  Status AddBatch(std::span<const MarkRow> rows);
  // Sets RECALLED on the records given by their journal record numbers
  // and syncs them once.
  Status SetRecalled(std::span<const uint32_t> recnos);
  // Every row of the table's marks (all tables when table is null).
  Status ReadAll(const TableName* table, std::vector<MarkRow>* rows) const;

 private:
  std::unique_ptr<DbfTable> t_;
};

}  // namespace twin

#endif  // TWIN_REVIEW_WORK_TABLES_H_
