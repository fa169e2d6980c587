/*
 * Turns listed pairs into CSV bytes and puts a group's number and size in front of each of its
 * rows once the group is complete. PairGroups::Add frames each row without these two columns and
 * holds it in memory, or past the limit in the sink's spill store. A pair that does not chain on,
 * or Close, has WriteGroup replay the rows through WriteHeld into out_, which goes to the sink in
 * chunks. AddGroupedRow skips the holding and shares only out_. Close must be the last call, since
 * what out_ still gathers is written there.
 */
#include "reports/core/pairs_csv.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/core/date.h"
#include "platform/core/trim.h"

namespace twin {
namespace {

// Output gathered up to this size before it goes to the sink.
constexpr size_t kWriteChunk = size_t{64} << 10;

// A stored field's text without its padding: blanks and NUL bytes at the
// end, and with `leading` blanks at the start.
std::string_view StoredText(std::string_view s, bool leading) {
  s = TrimBlanks(s, TrimEnds::kRight, kBlankOrNul);
  return leading ? TrimBlanks(s, TrimEnds::kLeft) : s;
}

void AppendNumber(uint64_t n, std::string* out) { out->append(std::to_string(n)); }

// The text in UTF-8 by the code page, each NUL byte as U+FFFD: a NUL is no
// character, and tools that read the file as text stop at it or drop it.
void AppendText(const CodePage& page, std::string_view text, std::string* out) {
  for (;;) {
    const size_t nul = text.find('\0');
    AppendUtf8(page, text.substr(0, nul), out);
    if (nul == std::string_view::npos) return;
    out->append("\xEF\xBF\xBD");
    text.remove_prefix(nul + 1);
  }
}

void PutLength(uint32_t n, std::string* out) {
  char b[4];
  std::memcpy(b, &n, 4);
  out->append(b, 4);
}

uint32_t GetLength(const char* p) {
  uint32_t n;
  // A row can start at any offset, so the length is copied out and not read through a uint32_t
  // pointer.
  std::memcpy(&n, p, 4);
  return n;
}

}  // namespace

void AppendCsvField(std::string_view text, std::string* out) {
  // An empty field stays empty, without quotes; a"b becomes "a""b".
  if (text.find_first_of(",\"\r\n") == std::string_view::npos) {
    out->append(text);
    return;
  }
  out->push_back('"');
  for (char c : text) {
    if (c == '"') out->push_back('"');
    out->push_back(c);
  }
  out->push_back('"');
}

void AppendCsvLine(std::span<const std::string> fields, std::string* out) {
  for (size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) out->push_back(',');
    AppendCsvField(fields[i], out);
  }
  out->append(kCsvLineEnd);
}

void AppendFieldValue(char type, std::string_view stored, const CodePage& page, std::string* out) {
  switch (type) {
    case 'N':
    case 'F':
      AppendText(page, StoredText(stored, true), out);
      return;
    case 'D': {
      const int32_t day = DayFromDtos(stored);
      if (day == 0) return;
      const CivilDate c = CivilFromDay(day);
      char buf[16];
      std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", c.year, c.month, c.day);
      out->append(buf);
      return;
    }
    case 'L': {
      const char c = stored.empty() ? ' ' : stored[0];
      if (c == 'T' || c == 't' || c == 'Y' || c == 'y') out->append("true");
      if (c == 'F' || c == 'f' || c == 'N' || c == 'n') out->append("false");
      return;
    }
    default:
      AppendText(page, StoredText(stored, false), out);
      return;
  }
}

std::string PairsHeaderLine(std::span<const std::string> listed_names, bool with_pass,
                            bool decision_column) {
  std::vector<std::string> names = {"group",  "group_size", "level",     "hits",
                                    "checks", "original",   "duplicate", "marked"};
  if (with_pass) names.insert(names.begin() + 5, "pass");
  for (const std::string& n : listed_names) {
    names.push_back(n + "_1");
    names.push_back(n + "_2");
  }
  // The row writers here do not add this column: the decision has to come as the last of the row's
  // values.
  if (decision_column) names.push_back("decision");
  std::string line;
  AppendCsvLine(names, &line);
  return line;
}

void AppendPairRowHead(const PairRow& row, std::string* out) {
  AppendCsvField(row.level, out);
  out->push_back(',');
  out->append(std::to_string(row.hits));
  out->push_back(',');
  out->append(std::to_string(row.checks));
  out->push_back(',');
  // Under a header with the pass column each row needs a pass above 0, or its later fields move
  // one column to the left.
  if (row.pass > 0) {
    out->append(std::to_string(row.pass));
    out->push_back(',');
  }
  AppendNumber(row.original, out);
  out->push_back(',');
  AppendNumber(row.duplicate, out);
  out->push_back(',');
}

void AppendPairRowValues(std::span<const std::string> values, std::string* out) {
  for (const std::string& v : values) {
    out->push_back(',');
    AppendCsvField(v, out);
  }
  out->append(kCsvLineEnd);
}

bool PairGroups::Add(const PairRow& row) {
  head_.clear();
  AppendPairRowHead(row, &head_);
  values_.clear();
  AppendPairRowValues(row.values, &values_);
  return Add(row.original, row.duplicate, row.marked, head_, values_);
}

bool PairGroups::Add(uint32_t original, uint32_t duplicate, bool marked, std::string_view head,
                     std::string_view values) {
  // Pairs 5-9 and 9-12 chain; 20-21 does not, so the first two are written as group 5 with 3
  // records before it is held.
  if (rows_ > 0 && original != last_duplicate_) {
    if (!WriteGroup()) return false;
  }
  if (rows_ == 0) {
    smallest_ = original;
    // The original counts here, and each pair then adds just its duplicate, as its own original is
    // the previous pair's duplicate.
    records_ = 1;
  }
  smallest_ = std::min({smallest_, original, duplicate});
  ++records_;
  last_duplicate_ = duplicate;

  const std::string_view mark = marked ? "true" : "false";
  PutLength(static_cast<uint32_t>(head.size() + mark.size() + values.size()), &held_);
  held_.append(head);
  held_.append(mark);
  held_.append(values);
  ++rows_;
  // Tested after the row is added, so held_ can pass the limit by part of a row. Only whole rows
  // are spilled, and smallest_ and records_ stay in memory.
  if (held_.size() >= limit_) {
    if (!sink_->Spill(held_)) return false;
    held_.clear();
    spilled_ = true;
  }
  return true;
}

bool PairGroups::WriteHeld(std::string_view held, std::string* carry) {
  std::string prefix = std::to_string(smallest_) + "," + std::to_string(records_) + ",";
  // A piece may end inside a row: the rest waits in carry for the next.
  std::string_view rest = held;
  if (!carry->empty()) {
    carry->append(held);
    rest = *carry;
  }
  size_t pos = 0;
  while (rest.size() - pos >= 4) {
    const uint32_t n = GetLength(rest.data() + pos);
    // A row of 100 bytes takes 104 here; if the piece ends after 60 of them, those 60 wait in
    // carry.
    if (rest.size() - pos - 4 < n) break;
    out_.append(prefix);
    out_.append(rest.substr(pos + 4, n));
    pos += 4 + n;
    if (out_.size() >= kWriteChunk) {
      if (!sink_->Write(out_)) return false;
      out_.clear();
    }
  }
  // rest may be a view of carry itself, so the tail is copied out before carry is replaced.
  std::string left(rest.substr(pos));
  *carry = std::move(left);
  return true;
}

bool PairGroups::WriteGroup() {
  std::string carry;
  if (spilled_) {
    spilled_ = false;
    if (!sink_->Unspill([&](std::string_view piece) { return WriteHeld(piece, &carry); }))
      return false;
  }
  // The spilled rows are older and have gone first, which keeps the walk order. smallest_ and
  // records_ are not reset here: with rows_ at 0 the next Add starts them anew.
  if (!WriteHeld(held_, &carry)) return false;
  held_.clear();
  rows_ = 0;
  return true;
}

void AppendGroupedRow(const PairRow& row, uint32_t group, uint64_t group_size, std::string* out) {
  out->append(std::to_string(group));
  out->push_back(',');
  out->append(std::to_string(group_size));
  out->push_back(',');
  AppendPairRowHead(row, out);
  out->append(row.marked ? "true" : "false");
  AppendPairRowValues(row.values, out);
}

// rows_ is untouched, so Close finds no group to write and just passes on what out_ holds.
bool PairGroups::AddGroupedRow(std::string_view made) {
  out_.append(made);
  if (out_.size() < kWriteChunk) return true;
  const bool ok = sink_->Write(out_);
  out_.clear();
  return ok;
}

bool PairGroups::Close() {
  if (rows_ > 0 && !WriteGroup()) return false;
  if (out_.empty()) return true;
  if (!sink_->Write(out_)) return false;
  out_.clear();
  return true;
}

}  // namespace twin
