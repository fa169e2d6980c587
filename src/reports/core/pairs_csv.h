// The pairs file: every listed pair of a check run as one row of CSV (RFC
// 4180: a header line, "," between fields, a field in double quotes when it
// holds a comma, a double quote, CR or LF, its double quotes doubled; every
// line ends in CR LF), in UTF-8, for spreadsheets, databases and data-frame
// tools.
//
// Columns: group, group_size, level, hits, checks, original, duplicate,
// marked, then NAME_1 and NAME_2 for each listed field. Pairs that chain in
// walk order (the duplicate of one pair is the original of the next) form a
// duplicate group; group is the smallest record number in it and
// group_size its number of records. Both are known only when the chain
// ends, so PairGroups holds the rows of the open group until then: in
// memory up to a limit, beyond it in a spill store, so that a group of
// millions of records needs no more memory than a small one.
#ifndef TWIN_REPORTS_CORE_PAIRS_CSV_H_
#define TWIN_REPORTS_CORE_PAIRS_CSV_H_

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/codepage.h"

namespace twin {

inline constexpr std::string_view kCsvLineEnd = "\r\n";

// Appends one field, quoted when it must be.
void AppendCsvField(std::string_view text, std::string* out);
// Appends the fields joined by "," and the line end.
void AppendCsvLine(std::span<const std::string> fields, std::string* out);

// The value of a field as the pairs file shows it, from the bytes the
// record stores (for a memo field, its text): text without its trailing
// blanks (and NUL padding) in UTF-8 by the table's code page; a number as
// written, without the blanks around it; in both, a NUL byte within the
// value as U+FFFD; a date as YYYY-MM-DD, empty when it is blank or not a
// valid date; a logical true or false, empty when the byte is neither
// (blank or "?").
void AppendFieldValue(char type, std::string_view stored, const CodePage& page, std::string* out);

// The header line for the listed fields (their trimmed names); with_pass:
// a check of several passes, whose rows have a pass column after checks;
// decision_column: the last column decision (a decision made in review on
// the table is on record).
std::string PairsHeaderLine(std::span<const std::string> listed_names, bool with_pass = false,
                            bool decision_column = false);

// One listed pair. values holds, for each listed field, the value of the
// original and then of the duplicate, as AppendFieldValue gives them.
struct PairRow {
  uint32_t original = 0;
  uint32_t duplicate = 0;
  std::string_view level;  // "exact", "probable", "possible"
  int64_t hits = 0;
  int64_t checks = 0;
  bool marked = false;
  std::span<const std::string> values;
  int pass = 0;  // the pass that found the pair; 0: a check of one pass, no column
};

// A row's columns from level to duplicate, each followed by "," (before the
// marked column), and the listed fields' values, each after a ",", with the
// line end (after it): the parts of a row that can be made ahead of the
// walk's decision about the mark.
void AppendPairRowHead(const PairRow& row, std::string* out);
void AppendPairRowValues(std::span<const std::string> values, std::string* out);
// A whole row of a pair of a group known already, as PairGroups::AddGrouped
// writes it.
void AppendGroupedRow(const PairRow& row, uint32_t group, uint64_t group_size, std::string* out);

// Where finished rows go, and where the rows of a long open group wait.
// Each returns false when it could not do its work and the caller gave up;
// PairGroups then stops.
class PairsSink {
 public:
  virtual ~PairsSink() = default;
  virtual bool Write(std::string_view bytes) = 0;
  // Appends to the spill store.
  virtual bool Spill(std::string_view bytes) = 0;
  // Hands back everything spilled, in order and in pieces, then empties the
  // store.
  virtual bool Unspill(const std::function<bool(std::string_view)>& piece) = 0;
};

class PairGroups {
 public:
  // sink is not owned. memory_limit: bytes of an open group held in memory
  // before they go to the spill store.
  explicit PairGroups(PairsSink* sink, size_t memory_limit = size_t{8} << 20)
      : sink_(sink), limit_(memory_limit) {}
  PairGroups(const PairGroups&) = delete;
  PairGroups& operator=(const PairGroups&) = delete;

  // Adds a pair: it joins the open group when its original is the last
  // pair's duplicate, else the open group is written and it opens a new
  // one. False when the sink gave up.
  bool Add(const PairRow& row);
  // Add with the row's parts made beforehand (AppendPairRowHead and
  // AppendPairRowValues): the same output.
  bool Add(uint32_t original, uint32_t duplicate, bool marked, std::string_view head,
           std::string_view values);
  // Adds a pair whose group is known already (a check of several passes,
  // whose groups are joined across the passes), its row made beforehand
  // by AppendGroupedRow with that group's number and size. Not mixed with
  // Add in one file.
  bool AddGroupedRow(std::string_view made);
  // Writes the open group. False when the sink gave up.
  bool Close();

  // Rows held back now, in memory and spilled (for tests).
  size_t held_rows() const { return rows_; }

 private:
  bool WriteGroup();
  bool WriteHeld(std::string_view held, std::string* carry);

  PairsSink* sink_;
  size_t limit_;
  // The open group: its rows without the two group columns, each as a
  // 4-byte length and its bytes.
  std::string held_;
  bool spilled_ = false;
  size_t rows_ = 0;
  uint32_t last_duplicate_ = 0;
  uint32_t smallest_ = 0;
  uint64_t records_ = 0;
  std::string head_, values_;
  std::string out_;
};

}  // namespace twin

#endif  // TWIN_REPORTS_CORE_PAIRS_CSV_H_
